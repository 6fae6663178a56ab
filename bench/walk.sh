#!/bin/sh
# Builds bench/walk.cpp against the package's matching core with R's own
# compiler and flags, writes the bundled rules as TSV, and runs it on the
# bench names (make bench writes them; else they are generated here).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$here/build"
mkdir -p "$build"
cxx=$(R CMD config CXX17)
flags=$(R CMD config CXX17FLAGS)
# The matching core is everything in src/ but the R glue, whose files are
# named r_*.
set --
for f in "$root"/src/*.cpp; do
  case "${f##*/}" in
    r_*) ;;
    *) set -- "$@" "$f" ;;
  esac
done
# shellcheck disable=SC2086
$cxx $flags -std=c++17 -I"$root/src" -o "$build/walk" "$here/walk.cpp" "$@"
cd "$root"
Rscript -e "r <- vorn:::bundled_rules(); writeLines(paste(r\$key, vorn:::kind_codes[r\$kind], vorn:::section_codes[r\$section], sep = '\t'), '$build/rules.tsv', useBytes = TRUE)"
names="$build/bench_names.txt"
if [ ! -f "$names" ]; then
  Rscript -e "source('bench/generate_names.R'); write_names(generate_names(1e6, system.file('extdata', 'public_suffix_list.dat', package = 'vorn'), seed = 42), '$names')"
fi
"$build/walk" "$build/rules.tsv" "$names"
