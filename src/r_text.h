// UTF-8 text of R strings, read in place where R's translation would be a
// no-op anyway.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cpp11/protect.hpp"

namespace vorn {

// Eight bytes at a time: names are short, so the tail loop matters too.
inline bool is_ascii(const char* s, size_t n) noexcept {
  uint64_t acc = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    acc |= word;
  }
  for (; i < n; ++i) acc |= static_cast<unsigned char>(s[i]);
  return (acc & 0x8080808080808080ull) == 0;
}

// Element i of a character vector. Elements of an ALTREP vector may be made
// on demand, which allocates and so can fail: that goes under protection.
inline SEXP string_elt(SEXP x, R_xlen_t i) {
  return ALTREP(x) ? cpp11::safe[STRING_ELT](x, i) : STRING_ELT(x, i);
}

// The UTF-8 text of the CHARSXP `s`; NA reads as "NA". UTF-8 and ASCII
// strings (the common case) are returned in place: translating them changes
// nothing and cannot fail. Others go through R's translation under unwind
// protection, with R's transient memory given back at once; `buffer` then
// owns the text, valid until the next call with the same buffer.
inline std::string_view utf8_text(SEXP s, std::string& buffer) {
  if (s == NA_STRING) return std::string_view("NA", 2);
  const char* chars = CHAR(s);
  const size_t n = static_cast<size_t>(LENGTH(s));
  if (Rf_getCharCE(s) == CE_UTF8 || is_ascii(chars, n)) {
    return std::string_view(chars, n);
  }
  cpp11::unwind_protect([&] {
    const void* vmax = vmaxget();
    buffer.assign(Rf_translateCharUTF8(s));
    vmaxset(vmax);
  });
  return buffer;
}

}  // namespace vorn
