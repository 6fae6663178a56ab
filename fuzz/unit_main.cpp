// Standalone driver for the same check the fuzzer runs, for builds without
// libFuzzer: replays corpus files, runs seeded random cases, checks worked
// examples by hand, and tears down a very deep trie.
//
//   unit_main [--corpus DIR]... [--random N] [--seed S] [--show FILE]...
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

struct Expected {
  const char* name;
  int section_filter;
  int six[6];  // ps_depth, kind, section, ps_start, rd_start, ps1_start
};

std::string SixText(const int six[6]) {
  std::string out;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out += ",";
    out += six[i] == kNa ? "NA" : std::to_string(six[i]);
  }
  return out;
}

// Worked by hand from the matching rules, so both the matcher and the model
// are held to answers neither of them produced.
void CheckExamples(const std::vector<NaiveRule>& rules,
                   const std::vector<Expected>& cases, Tally& tally) {
  vorn::RuleNode root;
  for (const NaiveRule& r : rules) {
    vorn::insert_rule(root, vorn::split_labels(r.key),
                      static_cast<vorn::Section>(r.section),
                      static_cast<vorn::RuleKind>(r.kind));
  }
  for (const Expected& e : cases) {
    const vorn::MatchResult m =
        vorn::match_host(root, e.name, e.section_filter);
    const int got[6] = {m.ps_depth, m.kind,     m.section,
                        m.ps_start, m.rd_start, m.ps1_start};
    const vorn_fuzz::NaiveResult n =
        vorn_fuzz::NaiveMatch(rules, e.name, e.section_filter);
    const int model[6] = {n.ps_depth, n.kind,     n.section,
                          n.ps_start, n.rd_start, n.ps1_start};
    std::string error;
    if (!std::equal(got, got + 6, e.six)) {
      error += "  match_host gave " + SixText(got) + "\n";
    }
    if (!std::equal(model, model + 6, e.six)) {
      error += "  naive model gave " + SixText(model) + "\n";
    }
    if (!error.empty()) error += "  expected        " + SixText(e.six);
    tally.Record("example \"" + std::string(e.name) + "\" filter " +
                     std::to_string(e.section_filter),
                 error);
  }
}

void RunExamples(Tally& tally) {
  // test; co.test; *.wild.test; !keep.wild.test (ICANN) and app.co.test,
  // b.wild.test (PRIVATE).
  const std::vector<NaiveRule> rules = {
      {"test", 0, 0},           {"co.test", 0, 0},     {"wild.test", 1, 0},
      {"keep.wild.test", 2, 0}, {"app.co.test", 0, 1}, {"b.wild.test", 0, 1},
  };
  CheckExamples(
      rules,
      {
          {"shop.co.test", 0, {2, 0, 0, 6, 1, 9}},
          {"x.a.wild.test", 0, {3, 1, 0, 3, 1, 5}},
          {"x.keep.wild.test", 2, {2, 2, 0, 8, 3, 13}},
          // The wildcard needs a label to stand for.
          {"wild.test", 0, {1, 0, 0, 6, 1, kNa}},
          {"my.app.co.test", 0, {2, 0, 0, 8, 4, 11}},
          {"my.app.co.test", 1, {3, 0, 1, 4, 1, 8}},
          {"my.app.co.test", 2, {3, 0, 1, 4, 1, 8}},
          {"my.app.co.test", INT_MIN, {3, 0, 1, 4, 1, 8}},
          // A normal PRIVATE rule beats an ICANN wildcard of equal length.
          {"a.b.wild.test", -1, {3, 0, 1, 3, 1, 5}},
          {"a.b.wild.test", 0, {3, 1, 0, 3, 1, 5}},
          {"foo.example", 2, {1, 3, kNa, 5, 1, kNa}},
          {"", 0, {1, 3, kNa, 1, kNa, kNa}},
          // A trailing dot leaves an empty top label that no rule names.
          {"co.test.", 0, {1, 3, kNa, 9, 4, kNa}},
          // Case is not folded.
          {"shop.CO.test", 0, {1, 0, 0, 9, 6, kNa}},
      },
      tally);
  // Exceptions: at the top label, in both sections at once, and over a
  // longer normal rule.
  CheckExamples({{"test", 2, 0},
                 {"x.y", 2, 1},
                 {"x.y", 2, 0},
                 {"a.b.c", 0, 0},
                 {"b.c", 2, 1}},
                {
                    {"a.test", 0, {0, 2, 0, kNa, 3, kNa}},
                    {"a.test", 1, {1, 3, kNa, 3, 1, kNa}},
                    {"w.x.y", 2, {1, 2, 0, 5, 3, kNa}},
                    {"w.x.y", 1, {1, 2, 1, 5, 3, kNa}},
                    {"z.a.b.c", 2, {1, 2, 1, 7, 5, kNa}},
                    {"z.a.b.c", 0, {3, 0, 0, 3, 1, 5}},
                },
                tally);
  // Empty labels and non-ASCII bytes are ordinary labels.
  CheckExamples({{"", 0, 0}, {".\xc3\xa9", 1, 1}},
                {
                    {"a.", 0, {1, 0, 0, 3, 1, kNa}},
                    {"", 0, {1, 0, 0, 1, kNa, kNa}},
                    {"q..\xc3\xa9", 1, {3, 1, 1, 1, kNa, 3}},
                    {"..\xc3\xa9", 2, {3, 1, 1, 1, kNa, 2}},
                    {".\xc3\xa9", 2, {1, 3, kNa, 2, 1, kNa}},
                },
                tally);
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
    } else if (i + 1 < argc && arg == "--show") {
      shows.push_back(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--corpus DIR]... [--random N] [--seed S] "
                   "[--show FILE]...\n",
                   argv[0]);
      return 2;
    }
  }
  if (!shows.empty()) {
    for (const std::string& file : shows) Show(file);
    return 0;
  }

  Tally tally;
  RunExamples(tally);
  RunDeepKey(tally);
  RunLabelKeys(seed, tally);
  for (const std::string& dir : corpora) ReplayCorpus(dir, tally);
  RunRandom(random_cases, seed, tally);
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}
