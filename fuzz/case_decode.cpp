#include "case_decode.h"

#include <climits>
#include <cstdio>

namespace vorn_fuzz {

namespace {

// Hands out input bytes; past the end it keeps answering 0 so decoding
// never fails and short inputs still mean something.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Most bytes pick from a tiny alphabet so rules and names collide often;
// it has an empty label, a two-byte UTF-8 label and the characters that
// mean something in list syntax, which must be plain bytes here. Thirty
// more labels, of 2 to 12 bytes, let one trie node outgrow small tables and
// cross the 8-byte word the child map reads labels by; the last ten probe
// the map's edges: two labels of one length with the same 32-bit hash (the
// one ChildMap uses), and labels just under, at and over the length kept
// inline, some sharing long prefixes.
std::string LabelFor(uint8_t b) {
  static const char* const kSmall[] = {"a", "b", "", "\xc3\xa9", "*", "!"};
  constexpr int kSmallSpan = 216;  // a multiple of 6
  constexpr int kWideSpan = 30;
  if (b < kSmallSpan) return kSmall[b % 6];
  if (b < kSmallSpan + kWideSpan) {
    const int i = b - kSmallSpan;
    return "x" + std::to_string(i) + std::string(i % 10, 'y');
  }
  const std::string a16(16, 'a');
  const std::string e8 =
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
  switch (b - kSmallSpan - kWideSpan) {
    case 0:
      return "ymjuma";
    case 1:
      return "cdwnez";
    case 2:
      return std::string(15, 'a');
    case 3:
      return a16;
    case 4:
      return a16 + "a";
    case 5:
      return a16 + "b";
    case 6:
      return "b" + a16;
    case 7:
      return e8;
    case 8:
      return e8 + "\xc3\xa9";
    default:
      return std::string(40, 'a');
  }
}

std::string ReadLabels(ByteReader& in, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.push_back('.');
    out += LabelFor(in.Next());
  }
  return out;
}

int ReadSectionFilter(ByteReader& in) {
  switch (in.Next() % 8) {
    case 0:
    case 6:
      return 0;
    case 1:
    case 7:
      return 1;
    case 2:
      return 2;
    case 3:
      return -1;
    case 4:
      return INT_MIN;
    default: {
      // Any other value must mean "both sections" too.
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v = (v << 8) | in.Next();
      return static_cast<int>(v);
    }
  }
}

NaiveRule ReadRule(ByteReader& in) {
  const uint8_t h = in.Next();
  NaiveRule rule;
  rule.kind = h % 3;
  rule.section = (h / 3) % 2;
  const int length_code = h / 6;  // 0..42
  // Mostly short keys; a few deeper than the 16 label starts the matcher
  // keeps, so positions past them get computed too.
  const int labels =
      length_code < 40 ? 1 + length_code % 4 : 5 + in.Next() % 28;
  rule.key = ReadLabels(in, labels);
  return rule;
}

std::string ReadName(ByteReader& in, const std::vector<NaiveRule>& rules) {
  const uint8_t h = in.Next();
  const int mode = h % 8;
  if (mode < 4 && !rules.empty()) {
    // A rule key with up to three labels in front: random names alone would
    // seldom reach the deeper rules.
    const NaiveRule& rule = rules[in.Next() % rules.size()];
    const int prefix = (h / 8) % 4;
    if (prefix == 0) return rule.key;
    return ReadLabels(in, prefix) + "." + rule.key;
  }
  if (mode == 7) return ReadLabels(in, 1 + in.Next() % 40);
  return ReadLabels(in, 1 + (h / 8) % 8);
}

}  // namespace

std::string EscapeBytes(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out + "\"";
}

FuzzCase DecodeCase(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  FuzzCase c;
  c.section_filter = ReadSectionFilter(in);
  const int rule_count = in.Next() % 33;
  for (int i = 0; i < rule_count; ++i) c.rules.push_back(ReadRule(in));
  const int name_count = 1 + in.Next() % 4;
  for (int i = 0; i < name_count; ++i) c.names.push_back(ReadName(in, c.rules));
  return c;
}

std::string DescribeCase(const FuzzCase& c) {
  static const char* const kKinds[] = {"normal", "wildcard", "exception"};
  static const char* const kSections[] = {"ICANN", "PRIVATE"};
  std::string out =
      "  section_filter " + std::to_string(c.section_filter) + "\n";
  for (const NaiveRule& r : c.rules) {
    out += "  rule " + EscapeBytes(r.key) + " " + kKinds[r.kind] + " " +
           kSections[r.section] + "\n";
  }
  for (const std::string& name : c.names)
    out += "  name " + EscapeBytes(name) + "\n";
  return out;
}
}  // namespace vorn_fuzz
