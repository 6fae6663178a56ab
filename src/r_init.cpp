// The routines R can call, and their registration.
//
// Each wrapper converts its arguments right to left, calls the library and
// turns every failure into an R error with no call: C++ exceptions become a
// message, R errors raised under unwind protection resume R's own unwind.
// Both happen only after every C++ frame of the call has been unwound.

#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include <climits>
#include <cmath>

#include "cpp11/as.hpp"
#include "cpp11/declarations.hpp"
#include "r_build_matcher.h"
#include "r_psl_match.h"

namespace {

// A single integer-like value, as cpp11::as_cpp<int> reads it. Whole doubles
// outside the int range (and infinities) are NA here explicitly, where a
// plain conversion would be undefined behaviour.
int as_section_filter(SEXP x) {
  if (Rf_isReal(x) && Rf_xlength(x) == 1) {
    const double v = REAL_ELT(x, 0);
    if (!std::isnan(v) && std::trunc(v) == v &&
        (v > static_cast<double>(INT_MAX) ||
         v < static_cast<double>(INT_MIN))) {
      return NA_INTEGER;
    }
  }
  return cpp11::as_cpp<int>(x);
}

}  // namespace

extern "C" SEXP _vorn_psl_build_matcher(SEXP keys, SEXP kinds, SEXP sections) {
  BEGIN_CPP11
  cpp11::r_vector<int> sections_view(sections);
  cpp11::r_vector<cpp11::r_string> kinds_view(kinds);
  cpp11::r_vector<cpp11::r_string> keys_view(keys);
  return vorn::psl_build_matcher(keys_view, kinds_view, sections_view);
  END_CPP11
}

extern "C" SEXP _vorn_psl_match(SEXP matcher, SEXP domains,
                                SEXP section_filter) {
  BEGIN_CPP11
  const int filter = as_section_filter(section_filter);
  cpp11::r_vector<cpp11::r_string> domains_view(domains);
  return vorn::psl_match(matcher, domains_view, filter);
  END_CPP11
}

extern "C" {
static const R_CallMethodDef call_entries[] = {
    {"_vorn_psl_build_matcher", (DL_FUNC)&_vorn_psl_build_matcher, 3},
    {"_vorn_psl_match", (DL_FUNC)&_vorn_psl_match, 3},
    {NULL, NULL, 0}};

attribute_visible void R_init_vorn(DllInfo* dll) {
  R_registerRoutines(dll, NULL, call_entries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
}
