#include "psl_match.h"

#include <string>
#include <string_view>

#include "cpp11/integers.hpp"
#include "cpp11/list.hpp"
#include "cpp11/named_arg.hpp"
#include "cpp11/protect.hpp"
#include "match_host.h"
#include "matcher_handle.h"

namespace vorn {

namespace {

bool is_ascii(const char* s, size_t n) noexcept {
  unsigned char acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= static_cast<unsigned char>(s[i]);
  return acc < 0x80;
}

// The UTF-8 text of one element. UTF-8 and ASCII strings (the common case)
// are read in place: R's translation would return them unchanged and cannot
// fail. Anything else goes through R's translation, under unwind protection
// and with R's transient memory given back at once; `buffer` owns the copy.
std::string_view element_text(SEXP s, std::string& buffer) {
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

}  // namespace

SEXP psl_match(SEXP matcher, cpp11::r_vector<cpp11::r_string> domains,
               int section_filter) {
  const Matcher* root = get_matcher(matcher);
  const R_xlen_t n = domains.size();

  cpp11::writable::integers ps_depth(n), kind(n), section(n), ps_start(n),
      rd_start(n), ps1_start(n);
  int* out[6] = {INTEGER(ps_depth), INTEGER(kind),     INTEGER(section),
                 INTEGER(ps_start), INTEGER(rd_start), INTEGER(ps1_start)};

  SEXP data = domains;
  // Elements of an ALTREP vector may be made on demand, which can fail.
  const bool altrep = ALTREP(data);
  std::string buffer;
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP element = altrep ? cpp11::safe[STRING_ELT](data, i) : STRING_ELT(data, i);
    std::string_view text = element_text(element, buffer);
    const MatchResult r = match_host(*root, text, section_filter);
    out[0][i] = r.ps_depth;
    out[1][i] = r.kind;
    out[2][i] = r.section;
    out[3][i] = r.ps_start;
    out[4][i] = r.rd_start;
    out[5][i] = r.ps1_start;
  }

  using namespace cpp11::literals;
  return cpp11::writable::list({"ps_depth"_nm = ps_depth, "kind"_nm = kind,
                                "section"_nm = section,
                                "ps_start"_nm = ps_start,
                                "rd_start"_nm = rd_start,
                                "ps1_start"_nm = ps1_start});
}

}  // namespace vorn
