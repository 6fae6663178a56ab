// libFuzzer entry: every input is a rule set, some names and a section
// filter; the real matcher must agree with the naive model on all of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "case_check.h"
#include "case_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vorn_fuzz::FuzzCase c = vorn_fuzz::DecodeCase(data, size);
  const std::string error = vorn_fuzz::CheckCase(c);
  if (!error.empty()) {
    std::fprintf(stderr, "%s", error.c_str());
    std::abort();  // libFuzzer saves the input as a crash artifact
  }
  return 0;
}
