#!/usr/bin/env bash
# Runs the compiled-code tests under valgrind (make valgrind). Fails on any
# memory error, and on any leak record whose stack names the package.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || apt-get install -y -qq valgrind
log=$(mktemp)
status=0
R -d "valgrind --error-exitcode=42 --suppressions=tools/valgrind.supp --leak-check=full --show-leak-kinds=definite,possible --num-callers=30 --log-file=$log" \
  --vanilla --no-echo -f tools/valgrind-tests.R || status=$?
errors=$(grep -E "ERROR SUMMARY: [0-9]+ errors" "$log" | tail -1)
echo "valgrind: $errors"
leaks=$(awk '/are (definitely|possibly) lost/{rec=1; buf=""} rec{buf=buf"\n"$0} /^==[0-9]+== $/{if (rec && buf ~ /vorn\.so/) print buf; rec=0}' "$log")
if [ -n "$leaks" ]; then
  echo "valgrind: leak records that name the package:"; echo "$leaks"; status=1
fi
if ! echo "$errors" | grep -q "ERROR SUMMARY: 0 errors"; then
  grep -B2 -A25 "Invalid\|uninitialised\|Mismatched\|Conditional\|Syscall" "$log" | head -80; status=1
fi
rm -f "$log"
exit $status
