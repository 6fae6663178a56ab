#!/usr/bin/env bash
# Runs the compiled-code tests under valgrind (make valgrind). Fails when a
# test fails, on any memory error whose stack names the package, and on any
# leak record that names it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || apt-get install -y -qq --no-install-recommends valgrind
log=$(mktemp)
status=0
out=$(mktemp)
R -d "valgrind --error-exitcode=42 --suppressions=tools/valgrind.supp --leak-check=full --show-leak-kinds=definite,possible --num-callers=30 --log-file=$log" \
  --vanilla --no-echo -f tools/valgrind-tests.R 2>&1 | tee "$out" || true
# The tests' own verdict (valgrind's exit code would hide it).
grep -qE "^[0-9]+ passed, 0 failed$" "$out" || status=1
errors=$(grep -E "ERROR SUMMARY: [0-9]+ errors" "$log" | tail -1)
echo "valgrind: $errors"
# Error contexts (before the heap summary), one block each.
contexts=$(awk '/HEAP SUMMARY/{exit} /^==[0-9]+== $/{if (buf ~ /(at|by) 0x/) print buf "\n"; buf=""; next} {buf=buf"\n"$0}' "$log")
ours=$(printf '%s' "$contexts" | awk 'BEGIN{RS=""} /vorn\.so/')
if [ -n "$ours" ]; then
  echo "valgrind: errors in the package's code:"; echo "$ours"; status=1
elif [ -n "$contexts" ]; then
  # R itself (parser, sockets of the parallel workers) now and then trips
  # valgrind; those are reported, not counted against the package.
  echo "valgrind: errors outside the package's code (reported only):"
  printf '%s\n' "$contexts" | head -40
fi
# Leak records, one block each; those naming the package count.
records=$(awk '/are (definitely|possibly) lost/{rec=1; buf=""} rec{buf=buf"\n"$0} /^==[0-9]+== $/{if (rec) print buf "\n"; rec=0}' "$log")
leaks=$(printf '%s' "$records" | awk 'BEGIN{RS=""} /vorn\.so/')
if [ -n "$leaks" ]; then
  echo "valgrind: leak records that name the package:"; echo "$leaks"; status=1
elif [ -z "$contexts" ] && [ -n "$records" ]; then
  # Leak records count as errors too; R's own are reported, not counted.
  echo "valgrind: leak records outside the package's code (reported only):"
  printf '%s\n' "$records" | head -40
fi
rm -f "$log" "$out"
exit $status
