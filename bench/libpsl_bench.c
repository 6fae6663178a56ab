/* Times libpsl (the reference peer) on a file of host names.
 * Usage: libpsl_bench LISTFILE NAMESFILE REPEATS
 * Prints "key value" lines; times are medians over REPEATS runs. */
#define _POSIX_C_SOURCE 199309L
#include <libpsl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Uses the monotonic clock because only differences between two calls matter, and a change to the
   system time must not distort them. */
static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

/* Comparing instead of subtracting keeps small gaps: 0.002 - 0.001 converted to int would be 0,
   and qsort would take the two times as equal. */
static int cmp_double(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

/* Sorts v in place, so the run order is lost and callers refill the array before the next call.
   Needs n >= 1. An even n averages the middle pair: for n = 4 that is v[1] and v[2]. */
static double median(double *v, int n) {
  qsort(v, (size_t)n, sizeof *v, cmp_double);
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/* The whole file in one buffer, cut into NUL-terminated lines in place so
 * the timed loops touch no I/O and no allocator. */
static char **read_names(const char *path, size_t *count) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    perror(path);
    exit(1);
  }
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char *buf = malloc((size_t)size + 1);
  if (!buf || fread(buf, 1, (size_t)size, f) != (size_t)size) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(1);
  }
  fclose(f);
  /* The spare byte holds a newline, so the last line ends in one even when the file does not. */
  buf[size] = '\n';

  size_t n = 0;
  for (long i = 0; i < size; i++) n += buf[i] == '\n';
  /* An unterminated last line counts too: "a\nb" has one newline but two names. */
  if (size > 0 && buf[size - 1] != '\n') n++;
  /* An empty file still asks for one slot, since malloc(0) may return NULL. */
  char **names = malloc((n ? n : 1) * sizeof *names);

  size_t k = 0;
  char *p = buf, *end = buf + size;
  while (p < end) {
    /* The + 1 takes in the newline at buf[size], so the search always finds one and nl needs no
       null check. */
    char *nl = memchr(p, '\n', (size_t)(end - p) + 1);
    *nl = '\0';
    /* Drops the CR of a CRLF ending. The nl > p test keeps an empty line from looking at the byte
       before it. */
    if (nl > p && nl[-1] == '\r') nl[-1] = '\0';
    names[k++] = p;
    p = nl + 1;
  }
  *count = k;
  /* The entries point into buf, so buf has to stay allocated as long as the names are used. */
  return names;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s LISTFILE NAMESFILE REPEATS\n", argv[0]);
    return 2;
  }
  const char *list_file = argv[1];
  int repeats = atoi(argv[3]);
  /* atoi gives 0 for text that is no number; at least one run is needed for a median and a loaded
     list. */
  if (repeats < 1) repeats = 1;
  double *t = malloc((size_t)repeats * sizeof *t);

  psl_ctx_t *psl = NULL;
  for (int r = 0; r < repeats; r++) {
    /* The previous copy is freed before the clock starts, so only loading is timed. The last copy
       stays for the lookups below. */
    if (psl) psl_free(psl);
    double t0 = now();
    psl = psl_load_file(list_file);
    t[r] = now() - t0;
    if (!psl) {
      fprintf(stderr, "cannot load %s\n", list_file);
      return 1;
    }
  }
  printf("load_seconds %.6f\n", median(t, repeats));
  printf("rules %d\n", psl_suffix_count(psl));

  size_t n;
  char **names = read_names(argv[2], &n);
  printf("names %zu\n", n);

  /* Returned pointers point into the input; summing their offsets keeps the
   * loops observable so the compiler cannot drop them. */
  unsigned long long sum_rd = 0, sum_both = 0;
  size_t found_rd = 0, found_ps = 0;

  for (int r = 0; r < repeats; r++) {
    unsigned long long s = 0;
    size_t hit = 0;
    double t0 = now();
    for (size_t i = 0; i < n; i++) {
      const char *rd = psl_registrable_domain(psl, names[i]);
      if (rd) {
        s += (size_t)(rd - names[i]);
        hit++;
      }
    }
    t[r] = now() - t0;
    /* Assigned, not added up, so the checksum does not grow with REPEATS. */
    sum_rd = s;
    found_rd = hit;
  }
  printf("registrable_seconds %.6f\n", median(t, repeats));

  for (int r = 0; r < repeats; r++) {
    unsigned long long s = 0;
    size_t hit = 0;
    double t0 = now();
    for (size_t i = 0; i < n; i++) {
      /* Asks for both answers per name, so this time covers two library calls where the loop above
         made one. */
      const char *ps = psl_unregistrable_domain(psl, names[i]);
      const char *rd = psl_registrable_domain(psl, names[i]);
      if (ps) {
        s += (size_t)(ps - names[i]);
        hit++;
      }
      if (rd) s += (size_t)(rd - names[i]);
    }
    t[r] = now() - t0;
    sum_both = s;
    found_ps = hit;
  }
  printf("both_seconds %.6f\n", median(t, repeats));

  printf("registrable_found %zu\n", found_rd);
  printf("unregistrable_found %zu\n", found_ps);
  printf("checksum %llu %llu\n", sum_rd, sum_both);

  psl_free(psl);
  free(t);
  return 0;
}
