#!/usr/bin/env bash
# R CMD check --as-cran on a freshly built tarball (make check). Offline:
# no CRAN incoming checks, no clock check; no PDF manual (no LaTeX here).
# No tests: `make test` runs them, against the same installed code, and
# running them here too doubled the time CI takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
R CMD build "$root" >/dev/null
export _R_CHECK_CRAN_INCOMING_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false
export _R_CHECK_FUTURE_FILE_TIMESTAMPS_=false NOT_CRAN=true
status=0
R CMD check --as-cran --no-manual --no-tests vorn_*.tar.gz >check.out 2>&1 || status=$?
log=vorn.Rcheck/00check.log
grep -E "^\* checking .*\.\.\. (NOTE|WARNING|ERROR)" -A8 "$log" || true
summary=$(grep -E "^Status:" "$log" || echo "Status: check did not finish")
echo "R CMD check: $summary"
notes=$(echo "$summary" | grep -oE "[0-9]+ NOTE" | grep -oE "[0-9]+" || echo 0)
if [ "$status" != 0 ] || echo "$summary" | grep -qE "ERROR|WARNING" || [ "$notes" -gt 1 ]; then
  tail -40 check.out
  exit 1
fi
