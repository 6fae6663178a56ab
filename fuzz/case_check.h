// One fuzz case: a small rule set, a few names and a section filter, decoded
// from raw bytes, and the comparison of the real matcher with the naive one.
// Shared by the libFuzzer harness and the standalone driver so both check
// exactly the same thing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "naive_model.h"

namespace vorn_fuzz {

struct FuzzCase {
  std::vector<NaiveRule> rules;
  std::vector<std::string> names;
  int section_filter = 0;
};

// Total: every byte string decodes to some case, running out of input reads
// as zero bytes, and the same bytes always give the same case.
FuzzCase DecodeCase(const uint8_t* data, size_t size);

// The case in readable form, bytes outside printable ASCII as \xNN.
std::string DescribeCase(const FuzzCase& c);

// Builds the trie from c.rules and checks every name against the model:
// the labels, every suffix offset, and all six values of match_host.
// Returns "" when all agree, otherwise a report of the first disagreement.
std::string CheckCase(const FuzzCase& c);

}  // namespace vorn_fuzz
