// Standalone driver for the same check the fuzzer runs, for builds without
// libFuzzer: replays corpus files, runs seeded random cases, checks worked
// examples by hand, and tears down a very deep trie.
//
//   unit_main [--rules MINI_LIST] [--corpus DIR]... [--random N] [--seed S]
//             [--show FILE]...
//
// MINI_LIST is the rule list shared with the R tests, by default
// ../tests/testthat/fixtures/mini.dat (from fuzz/).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "case_check.h"
#include "case_decode.h"
#include "labels.h"
#include "match_host.h"
#include "naive_model.h"
#include "rule_trie.h"

namespace {

using vorn_fuzz::kNa;
using vorn_fuzz::NaiveRule;

struct Tally {
  int passed = 0;
  int failed = 0;
  void Record(const std::string& what, const std::string& error) {
    if (error.empty()) {
      ++passed;
      return;
    }
    // Enough failures to diagnose; more would only bury them.
    if (++failed <= 10)
      std::fprintf(stderr, "FAIL %s\n%s\n", what.c_str(), error.c_str());
  }
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>());
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string CheckBytes(const std::vector<uint8_t>& bytes) {
  return vorn_fuzz::CheckCase(
      vorn_fuzz::DecodeCase(bytes.data(), bytes.size()));
}

void ReplayCorpus(const std::string& dir, Tally& tally) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // A mistyped or emptied corpus must not pass as "nothing failed".
  if (ec || files.empty()) {
    tally.Record("corpus " + dir, "no corpus files found");
    return;
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    tally.Record("corpus file " + file.string(), CheckBytes(ReadFile(file)));
  }
}

void RunRandom(long count, uint32_t seed, Tally& tally) {
  std::mt19937 rng(seed);
  for (long i = 0; i < count; ++i) {
    std::vector<uint8_t> bytes(rng() % 301);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    const std::string error = CheckBytes(bytes);
    tally.Record(
        "random case " + std::to_string(i) + " (input hex " + Hex(bytes) + ")",
        error);
  }
}

// The rules of a list file in the Public Suffix List's format: one rule
// per line, "*." marks a wildcard and "!" an exception, and the PRIVATE
// section runs between its BEGIN and END markers. Empty when unreadable.
std::vector<NaiveRule> ReadRuleList(const std::string& path) {
  std::vector<NaiveRule> rules;
  std::ifstream in(path);
  std::string line;
  int section = 0;
  while (std::getline(in, line)) {
    if (line.find("===BEGIN PRIVATE DOMAINS===") != std::string::npos) {
      section = 1;
    } else if (line.find("===END PRIVATE DOMAINS===") != std::string::npos) {
      section = 0;
    }
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    const std::string rule = line.substr(0, line.find_first_of(" \t\r"));
    if (rule.rfind("*.", 0) == 0) {
      rules.push_back({rule.substr(2), 1, section});
    } else if (rule.rfind("!", 0) == 0) {
      rules.push_back({rule.substr(1), 2, section});
    } else {
      rules.push_back({rule, 0, section});
    }
  }
  return rules;
}

// One answer worked by hand from the rules: the public suffix and the
// registrable domain as text (nullptr where the name has none), and the
// kind and section of the rule that decided.
struct Answer {
  const char* name;
  int section_filter;
  const char* suffix;
  const char* domain;
  int kind;
  int section;
};

// The name from a 1-based byte position on, or "(none)" for NA.
std::string From(const std::string& name, int position) {
  return position == kNa ? "(none)" : name.substr(position - 1);
}

std::string SixText(const int six[6]) {
  std::string out;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out += ",";
    out += six[i] == kNa ? "NA" : std::to_string(six[i]);
  }
  return out;
}

// match_host must give each answer, and the naive model all six values
// match_host gives, so both are held to answers neither of them produced.
void CheckAnswers(const std::vector<NaiveRule>& rules,
                  const std::vector<Answer>& answers, Tally& tally) {
  vorn::RuleNode root;
  for (const NaiveRule& r : rules) {
    vorn::insert_rule(root, vorn::split_labels(r.key),
                      static_cast<vorn::Section>(r.section),
                      static_cast<vorn::RuleKind>(r.kind));
  }
  for (const Answer& a : answers) {
    const std::string name = a.name;
    const vorn::MatchResult m = vorn::match_host(root, name, a.section_filter);
    const int got[6] = {m.ps_depth, m.kind,     m.section,
                        m.ps_start, m.rd_start, m.ps1_start};
    const vorn_fuzz::NaiveResult n =
        vorn_fuzz::NaiveMatch(rules, name, a.section_filter);
    const int model[6] = {n.ps_depth, n.kind,     n.section,
                          n.ps_start, n.rd_start, n.ps1_start};
    const std::string want_suffix = a.suffix ? a.suffix : "(none)";
    const std::string want_domain = a.domain ? a.domain : "(none)";
    std::string error;
    if (From(name, m.ps_start) != want_suffix) {
      error += "  suffix " + From(name, m.ps_start) + ", expected " +
               want_suffix + "\n";
    }
    if (From(name, m.rd_start) != want_domain) {
      error += "  domain " + From(name, m.rd_start) + ", expected " +
               want_domain + "\n";
    }
    if (m.kind != a.kind || m.section != a.section) {
      error += "  kind " + std::to_string(m.kind) + " section " +
               (m.section == kNa ? "NA" : std::to_string(m.section)) +
               ", expected " + std::to_string(a.kind) + " " +
               (a.section == kNa ? "NA" : std::to_string(a.section)) + "\n";
    }
    if (!std::equal(got, got + 6, model)) {
      error += "  match_host gave " + SixText(got) + ", the model " +
               SixText(model) + "\n";
    }
    tally.Record("example " + vorn_fuzz::EscapeBytes(name) + " filter " +
                     std::to_string(a.section_filter),
                 error);
  }
}

constexpr int kNormal = 0, kWildcard = 1, kException = 2, kDefault = 3;
constexpr int kIcann = 0, kPrivate = 1;
constexpr int kBoth = 2;  // any filter other than 0 and 1

void RunExamples(const std::string& mini_list, Tally& tally) {
  // The mini list shared with the R tests:
  //   ICANN    test  co.test  *.wild.test  !keep.wild.test  !solo
  //   PRIVATE  host.test  *.users.host.test  a.wild.test
  //            deep.keep.wild.test  app.co.test
  const std::vector<NaiveRule> mini = ReadRuleList(mini_list);
  if (mini.size() != 10) {
    tally.Record("mini list " + mini_list,
                 "expected 10 rules, read " + std::to_string(mini.size()));
    return;
  }
  // clang-format off
  CheckAnswers(mini, {
    // name                  filter    suffix                 domain                   kind        section
    {"shop.co.test",          kIcann,   "co.test",             "shop.co.test",          kNormal,    kIcann},
    {"x.y.wild.test",         kIcann,   "y.wild.test",         "x.y.wild.test",         kWildcard,  kIcann},
    {"x.keep.wild.test",      kBoth,    "wild.test",           "keep.wild.test",        kException, kIcann},
    // The wildcard needs a label to stand for.
    {"wild.test",             kIcann,   "test",                "wild.test",             kNormal,    kIcann},
    {"my.app.co.test",        kIcann,   "co.test",             "app.co.test",           kNormal,    kIcann},
    {"my.app.co.test",        kPrivate, "app.co.test",         "my.app.co.test",        kNormal,    kPrivate},
    {"my.app.co.test",        kBoth,    "app.co.test",         "my.app.co.test",        kNormal,    kPrivate},
    {"my.app.co.test",        INT_MIN,  "app.co.test",         "my.app.co.test",        kNormal,    kPrivate},
    // A normal PRIVATE rule beats an ICANN wildcard of equal length.
    {"x.a.wild.test",         -1,       "a.wild.test",         "x.a.wild.test",         kNormal,    kPrivate},
    {"x.a.wild.test",         kIcann,   "a.wild.test",         "x.a.wild.test",         kWildcard,  kIcann},
    // An exception beats a deeper rule of the other section.
    {"z.deep.keep.wild.test", kBoth,    "wild.test",           "keep.wild.test",        kException, kIcann},
    {"z.deep.keep.wild.test", kPrivate, "deep.keep.wild.test", "z.deep.keep.wild.test", kNormal,    kPrivate},
    // An exception at the top level leaves no public suffix.
    {"a.solo",                kBoth,    nullptr,               "solo",                  kException, kIcann},
    {"foo.example",           kBoth,    "example",             "foo.example",           kDefault,   kNa},
    {"",                      kIcann,   "",                    nullptr,                 kDefault,   kNa},
    // A trailing dot leaves an empty top label that no rule names.
    {"co.test.",              kIcann,   "",                    "test.",                 kDefault,   kNa},
    // Case is not folded.
    {"shop.CO.test",          kIcann,   "test",                "CO.test",               kNormal,    kIcann},
  }, tally);

  // Exceptions at the top label, in both sections at once, and over a
  // longer normal rule. Rules: !test (ICANN), !x.y (both sections),
  // a.b.c (ICANN), !b.c (PRIVATE).
  CheckAnswers({{"test", kException, kIcann},
                {"x.y", kException, kPrivate},
                {"x.y", kException, kIcann},
                {"a.b.c", kNormal, kIcann},
                {"b.c", kException, kPrivate}}, {
    // name     filter    suffix   domain     kind        section
    {"a.test",  kIcann,   nullptr, "test",    kException, kIcann},
    {"a.test",  kPrivate, "test",  "a.test",  kDefault,   kNa},
    {"w.x.y",   kBoth,    "y",     "x.y",     kException, kIcann},
    {"w.x.y",   kPrivate, "y",     "x.y",     kException, kPrivate},
    {"z.a.b.c", kBoth,    "c",     "b.c",     kException, kPrivate},
    {"z.a.b.c", kIcann,   "a.b.c", "z.a.b.c", kNormal,    kIcann},
  }, tally);

  // Empty labels and non-ASCII bytes are ordinary labels. Rules: the empty
  // name (ICANN), and *..\xc3\xa9 (PRIVATE: a wildcard over ".\xc3\xa9").
  CheckAnswers({{"", kNormal, kIcann}, {".\xc3\xa9", kWildcard, kPrivate}}, {
    // name          filter    suffix          domain        kind       section
    {"a.",           kIcann,   "",             "a.",         kNormal,   kIcann},
    {"",             kIcann,   "",             nullptr,      kNormal,   kIcann},
    {"q..\xc3\xa9",  kPrivate, "q..\xc3\xa9",  nullptr,      kWildcard, kPrivate},
    {"..\xc3\xa9",   kBoth,    "..\xc3\xa9",   nullptr,      kWildcard, kPrivate},
    {".\xc3\xa9",    kBoth,    "\xc3\xa9",     ".\xc3\xa9",  kDefault,  kNa},
  }, tally);
  // clang-format on
}

// A million labels: a recursive teardown would need a million nested
// destructor frames and overflow the stack, which ASan reports.
void RunDeepKey(Tally& tally) {
  constexpr int kLabels = 1000000;
  std::string key;
  key.reserve(2 * kLabels);
  for (int i = 0; i < kLabels; ++i) {
    if (i > 0) key.push_back('.');
    key.push_back('a');
  }
  auto root = std::make_unique<vorn::RuleNode>();
  vorn::insert_rule(*root, vorn::split_labels(key), vorn::kIcann,
                    vorn::kNormal);
  std::string error;
  const vorn::MatchResult whole = vorn::match_host(*root, key, 2);
  const int got_whole[6] = {whole.ps_depth, whole.kind,     whole.section,
                            whole.ps_start, whole.rd_start, whole.ps1_start};
  const int want_whole[6] = {kLabels, 0, 0, 1, kNa, 3};
  if (!std::equal(got_whole, got_whole + 6, want_whole)) {
    error += "  key itself: got " + SixText(got_whole) + ", expected " +
             SixText(want_whole) + "\n";
  }
  const vorn::MatchResult below = vorn::match_host(*root, "b." + key, 0);
  const int got_below[6] = {below.ps_depth, below.kind,     below.section,
                            below.ps_start, below.rd_start, below.ps1_start};
  const int want_below[6] = {kLabels, 0, 0, 3, 1, 5};
  if (!std::equal(got_below, got_below + 6, want_below)) {
    error += "  b.<key>: got " + SixText(got_below) + ", expected " +
             SixText(want_below) + "\n";
  }
  root.reset();  // the teardown under test
  tally.Record("deep key of 1000000 labels", error);
}

// Every label's key read in place from a name must equal the key of the
// label alone (the trie is built from lone labels and walked in names), and
// two keys kept as words must be equal exactly when the labels are. Names
// sit in buffers of exactly their size, so ASan reports any read past them.
// The dot search is checked at every end position along the way.
void RunLabelKeys(uint32_t seed, Tally& tally) {
  std::mt19937 rng(seed);
  std::string error;
  std::string previous_label = "";
  vorn::LabelKey previous = vorn::label_key(previous_label);
  for (int round = 0; round < 20000 && error.size() < 2000; ++round) {
    const size_t size = rng() % 41;
    std::unique_ptr<char[]> data(new char[size == 0 ? 1 : size]);
    for (size_t i = 0; i < size; ++i) {
      // Mostly dots and a few letters, so labels of every short length and
      // repeated labels both turn up; sometimes any byte.
      const uint32_t r = rng() % 16;
      data[i] = r < 3 ? '.' : r < 15 ? "ab"[r % 2] : static_cast<char>(rng());
    }
    const std::string name(data.get(), size);
    for (size_t end = 0; end <= size; ++end) {
      const size_t dot = name.rfind('.', end == 0 ? 0 : end - 1);
      const int64_t want =
          end == 0 || dot == std::string::npos ? -1 : static_cast<int64_t>(dot);
      if (vorn::rfind_dot(data.get(), end) != want) {
        error += "  rfind_dot(" + vorn_fuzz::EscapeBytes(name) + ", " +
                 std::to_string(end) + ") != " + std::to_string(want) + "\n";
      }
    }
    size_t start = 0;
    for (;;) {
      size_t end = name.find('.', start);
      if (end == std::string::npos) end = size;
      const std::string label = name.substr(start, end - start);
      const vorn::LabelKey in_place =
          vorn::label_key(data.get(), start, end, size);
      const vorn::LabelKey alone = vorn::label_key(label);
      const bool words = label.size() <= vorn::kLabelInline;
      if (in_place.hash != alone.hash || in_place.length != alone.length ||
          (words && (in_place.w0 != alone.w0 || in_place.w1 != alone.w1))) {
        error += "  label " + vorn_fuzz::EscapeBytes(label) + " of " +
                 vorn_fuzz::EscapeBytes(name) + ": key in place differs\n";
      }
      if (words && previous_label.size() <= vorn::kLabelInline &&
          (label == previous_label) !=
              (alone.length == previous.length && alone.w0 == previous.w0 &&
               alone.w1 == previous.w1)) {
        error += "  labels " + vorn_fuzz::EscapeBytes(label) + " and " +
                 vorn_fuzz::EscapeBytes(previous_label) +
                 ": words disagree with bytes\n";
      }
      previous_label = label;
      previous = alone;
      if (end == size) break;
      start = end + 1;
    }
  }
  tally.Record("label keys in place and alone", error);
}

void Show(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadFile(file);
  const vorn_fuzz::FuzzCase c =
      vorn_fuzz::DecodeCase(bytes.data(), bytes.size());
  std::printf("%s (%zu bytes)\n%s", file.c_str(), bytes.size(),
              vorn_fuzz::DescribeCase(c).c_str());
  const std::string error = vorn_fuzz::CheckCase(c);
  std::printf("%s\n", error.empty() ? "  agrees" : error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> corpora;
  std::vector<std::string> shows;
  std::string mini_list = "../tests/testthat/fixtures/mini.dat";
  long random_cases = 0;
  uint32_t seed = 20240611;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--corpus") {
      corpora.push_back(argv[++i]);
    } else if (i + 1 < argc && arg == "--random") {
      random_cases = std::strtol(argv[++i], nullptr, 10);
    } else if (i + 1 < argc && arg == "--seed") {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (i + 1 < argc && arg == "--rules") {
      mini_list = argv[++i];
    } else if (i + 1 < argc && arg == "--show") {
      shows.push_back(argv[++i]);
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--rules MINI_LIST] [--corpus DIR]... [--random N] "
          "[--seed S] [--show FILE]...\n",
          argv[0]);
      return 2;
    }
  }
  if (!shows.empty()) {
    for (const std::string& file : shows) Show(file);
    return 0;
  }

  Tally tally;
  RunExamples(mini_list, tally);
  RunDeepKey(tally);
  RunLabelKeys(seed, tally);
  for (const std::string& dir : corpora) ReplayCorpus(dir, tally);
  RunRandom(random_cases, seed, tally);
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}
