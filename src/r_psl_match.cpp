#include "r_psl_match.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "cpp11/integers.hpp"
#include "cpp11/list.hpp"
#include "cpp11/named_arg.hpp"
#include "cpp11/protect.hpp"
#include "match_host.h"
#include "r_matcher_handle.h"
#include "r_text.h"

namespace vorn {

namespace {

// A hint to start loading the memory at `address` into the cache; never
// faults, whatever the address, and changes no value.
inline void prefetch_address(uintptr_t address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#else
  (void)address;
#endif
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
  // Each name lives in its own heap object: asking for names some rows
  // ahead hides most of the memory latency of reading them. Only the
  // object's address is used: CHAR() would itself wait for the memory.
  constexpr R_xlen_t kAhead = 16;
  const SEXP* elements = ALTREP(data) ? nullptr : STRING_PTR_RO(data);
  auto prefetch_row = [&](R_xlen_t row) {
    if (elements != nullptr && row < n) {
      // The header and the first bytes of text; longer names span more.
      const uintptr_t object = reinterpret_cast<uintptr_t>(elements[row]);
      prefetch_address(object);
      prefetch_address(object + 64);
    }
  };
  std::string buffer;
  for (R_xlen_t i = 0; i < n; ++i) {
    prefetch_row(i + kAhead);
    const SEXP element =
        elements != nullptr ? elements[i] : string_elt(data, i);
    std::string_view text = utf8_text(element, buffer);
    const MatchResult r = match_host(*root, text, section_filter);
    out[0][i] = r.ps_depth;
    out[1][i] = r.kind;
    out[2][i] = r.section;
    out[3][i] = r.ps_start;
    out[4][i] = r.rd_start;
    out[5][i] = r.ps1_start;
  }

  // Moved, not copied: a named argument takes its value by value, and a
  // copied writable vector is a duplicate of the whole column.
  using namespace cpp11::literals;
  return cpp11::writable::list(
      {"ps_depth"_nm = std::move(ps_depth), "kind"_nm = std::move(kind),
       "section"_nm = std::move(section), "ps_start"_nm = std::move(ps_start),
       "rd_start"_nm = std::move(rd_start),
       "ps1_start"_nm = std::move(ps1_start)});
}

}  // namespace vorn
