#!/bin/sh
# Times vorn (as installed) against the vorn of an earlier commit, in one R
# process: both packages loaded, each batch answered by the two in turn.
#   bash bench/against.sh COMMIT [PAIRS]        (make bench-against REF=COMMIT)
# The machine drifts by up to a factor of two between runs, which swamps
# the differences a change makes; calls paired within one process meet the
# same machine and the same heap. The earlier commit is installed under the
# name "vornold" in a temporary library.
set -eu
ref=${1:?usage: bash bench/against.sh COMMIT [PAIRS]}
pairs=${2:-8}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/src" "$tmp/lib"
git archive "$ref" | tar -x -C "$tmp/src"
(
  cd "$tmp/src"
  sed -i 's/^Package: vorn$/Package: vornold/' DESCRIPTION
  sed -i 's/useDynLib(vorn,/useDynLib(vornold,/' NAMESPACE
  sed -i 's/R_init_vorn(/R_init_vornold(/' src/*.cpp
  sed -i 's/package = "vorn")/package = "vornold")/' R/*.R
)
R CMD INSTALL --no-test-load -l "$tmp/lib" "$tmp/src" > "$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }
Rscript bench/against.R "$tmp/lib" "$pairs" "$ref"
