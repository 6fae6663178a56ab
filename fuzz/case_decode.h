// One fuzz case: a small rule set, a few names and a section filter,
// decoded from raw bytes. Shared by the libFuzzer harness and the
// standalone driver so both check exactly the same cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// The case in readable form, for failure reports and --show.
std::string DescribeCase(const FuzzCase& c);

// `s` quoted, bytes outside printable ASCII as \xNN.
std::string EscapeBytes(std::string_view s);

}  // namespace vorn_fuzz
