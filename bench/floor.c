/* The floor: the least any .Call answer can do. It reads every element as
 * UTF-8 and fills the six integer columns the package returns, with no
 * matching at all, so no R-facing matcher can beat it. */
#include <R.h>
#include <Rinternals.h>
#include <string.h>

SEXP floor_read(SEXP x) {
  if (TYPEOF(x) != STRSXP) Rf_error("`x` must be a character vector");
  const R_xlen_t n = XLENGTH(x);
  static const char *names[] = {"ps_depth", "kind",      "section", "ps_start",
                                "rd_start", "ps1_start", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  int *col[6];
  for (int j = 0; j < 6; j++) {
    SET_VECTOR_ELT(out, j, Rf_allocVector(INTSXP, n));
    col[j] = INTEGER(VECTOR_ELT(out, j));
  }
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP s = STRING_ELT(x, i);
    int len = NA_INTEGER;
    if (s != NA_STRING) {
      /* Non-UTF-8 elements make R allocate transient memory; give it back. */
      const void *vmax = vmaxget();
      len = (int)strlen(Rf_translateCharUTF8(s));
      vmaxset(vmax);
    }
    for (int j = 0; j < 6; j++) col[j][i] = len;
  }
  UNPROTECT(1);
  return out;
}
