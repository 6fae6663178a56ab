/* libpsl's verdict on cookie domains, for the differential fixture.
 * Usage: libpsl-cookie LISTFILE < pairs
 * Reads "host<TAB>domain" lines and writes 1 (acceptable) or 0 for each. */
#include <libpsl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: libpsl-cookie LISTFILE < pairs\n");
    return 2;
  }
  psl_ctx_t *psl = psl_load_file(argv[1]);
  if (!psl) {
    fprintf(stderr, "libpsl cannot load %s\n", argv[1]);
    return 1;
  }
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    char *tab = strchr(line, '\t');
    if (!tab) {
      fprintf(stderr, "no tab in line: %s\n", line);
      return 1;
    }
    *tab = '\0';
    printf("%d\n", psl_is_cookie_domain_acceptable(psl, line, tab + 1));
  }
  psl_free(psl);
  return 0;
}
