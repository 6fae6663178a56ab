// The native walk alone, outside R: match_host() over the bench names held
// in C++ strings, so that changes to the labels, trie and matching code can
// be timed without R's reading of strings and without its noise.
//
//   walk RULES_TSV NAMES_FILE      (bench/walk.sh builds and runs it)
//
// RULES_TSV has one rule per line: key, kind code, section code, tab
// separated. Prints the minimum of 21 runs for the full rule set, for a
// matcher of one rule that no name reaches (every walk ends at the top-level
// label), and for the first 2,000 names cycled (the trie paths they need stay
// in cache), each with a checksum of all six values: a change made for speed
// must leave the checksums as they were.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "labels.h"
#include "match_host.h"
#include "rule_trie.h"

namespace {

void insert_tsv(vorn::RuleNode& root, const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    int kind = 0, section = 0;
    std::getline(fields, key, '\t');
    fields >> kind >> section;
    vorn::insert_rule(root, vorn::split_labels(key),
                      static_cast<vorn::Section>(section),
                      static_cast<vorn::RuleKind>(kind));
  }
}

void time_walks(const char* what, const vorn::RuleNode& root,
                const std::vector<std::string>& names) {
  std::vector<double> seconds;
  int64_t checksum = 0;
  for (int run = 0; run < 21; ++run) {
    checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& name : names) {
      const vorn::MatchResult r = vorn::match_host(root, name, 2);
      checksum += int64_t{r.ps_depth} + r.kind + r.section + r.ps_start +
                  r.rd_start + r.ps1_start;
    }
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::printf("%-40s %.4f s per %zu names (checksum %lld)\n", what,
              *std::min_element(seconds.begin(), seconds.end()), names.size(),
              static_cast<long long>(checksum));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RULES_TSV NAMES_FILE\n", argv[0]);
    return 2;
  }
  vorn::RuleNode full;
  insert_tsv(full, argv[1]);
  vorn::RuleNode one;
  vorn::insert_rule(one, vorn::split_labels("no-name-ends-here"), vorn::kIcann,
                    vorn::kNormal);

  std::vector<std::string> names;
  std::ifstream in(argv[2]);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  std::vector<std::string> cycled;
  const size_t distinct = std::min<size_t>(names.size(), 2000);
  for (size_t i = 0; i < names.size(); ++i) {
    cycled.push_back(names[i % distinct]);
  }

  time_walks("full list", full, names);
  time_walks("one rule no name reaches", one, names);
  time_walks("full list, 2,000 names cycled", full, cycled);
  return 0;
}
