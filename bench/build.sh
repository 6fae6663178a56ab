#!/bin/sh
# Builds the libpsl reference harness into bench/build/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/build"
${CC:-gcc} -O2 -Wall -Wextra -std=c99 "$here/libpsl_bench.c" -lpsl \
  -o "$here/build/libpsl_bench"
echo "$here/build/libpsl_bench"
