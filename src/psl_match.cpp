/*
 * Matches a batch of host names against one compiled rule set. The handle is resolved once, then
 * each name passes through utf8_text and match_host. The result fields of row i go to element i of
 * six integer columns, returned as a named list.
 */
#include "psl_match.h"

#include <string>
#include <string_view>

#include "cpp11/integers.hpp"
#include "cpp11/list.hpp"
#include "cpp11/named_arg.hpp"
#include "cpp11/protect.hpp"
#include "match_host.h"
#include "matcher_handle.h"
#include "r_text.h"

namespace vorn {

SEXP psl_match(SEXP matcher, cpp11::r_vector<cpp11::r_string> domains,
               int section_filter) {
  const Matcher* root = get_matcher(matcher);
  const R_xlen_t n = domains.size();

  cpp11::writable::integers ps_depth(n), kind(n), section(n), ps_start(n),
      rd_start(n), ps1_start(n);
  // These raw pointers stay valid because the columns are neither resized nor destroyed while the
  // loop writes through them.
  int* out[6] = {INTEGER(ps_depth), INTEGER(kind),     INTEGER(section),
                 INTEGER(ps_start), INTEGER(rd_start), INTEGER(ps1_start)};

  SEXP data = domains;
  std::string buffer;
  // Each name lives in its own heap object: asking for names a few rows
  // ahead hides most of the memory latency of reading them.
  constexpr R_xlen_t kAhead = 8;
  // An ALTREP vector may compute elements on access, so looking ahead could cost more than it
  // hides.
  const bool prefetch = !ALTREP(data);
  for (R_xlen_t i = 0; i < n; ++i) {
    // The bound keeps the lookahead inside the vector: with n = 10, only rows 0 and 1 prefetch.
    if (prefetch && i + kAhead < n) {
      __builtin_prefetch(CHAR(STRING_ELT(data, i + kAhead)));
    }
    std::string_view text = utf8_text(string_elt(data, i), buffer);
    const MatchResult r = match_host(*root, text, section_filter);
    out[0][i] = r.ps_depth;
    out[1][i] = r.kind;
    out[2][i] = r.section;
    out[3][i] = r.ps_start;
    out[4][i] = r.rd_start;
    out[5][i] = r.ps1_start;
  }

  using namespace cpp11::literals;
  return cpp11::writable::list(
      {"ps_depth"_nm = ps_depth, "kind"_nm = kind, "section"_nm = section,
       "ps_start"_nm = ps_start, "rd_start"_nm = rd_start,
       "ps1_start"_nm = ps1_start});
}

}  // namespace vorn
