#!/usr/bin/env bash
# Writes the test fixtures taken from outside the package whole:
#   tests/testthat/fixtures/IdnaTestV2.txt.gz   Unicode's conformance file,
#     unchanged, compressed;
#   tests/testthat/fixtures/code-points.tsv.gz  the hosts the URL Standard's
#     reference implementation gives every 37th code point below U+30000
#     and every 1009th, as "a?b.com" and "?.com" (tools/sweep.js), with
#     whatwg-url at the version given, installed in a temporary directory.
# (tools/host-table.js writes browser-hosts.tsv and tools/idna-changes.sh
# idna-changes.tsv; mini.dat is written by hand.)
#   bash tools/test-fixtures.sh 17.3.2 [IdnaTestV2.txt]
#   (whatwg-url version; the file: ../shared/data/unicode/ by default)
set -euo pipefail
url=${1:?usage: tools/test-fixtures.sh WHATWG_URL_VERSION [IdnaTestV2.txt]}
root=$(cd "$(dirname "$0")/.." && pwd)
tests=$(realpath "${2:-$root/../shared/data/unicode/IdnaTestV2.txt}")
out=$root/tests/testthat/fixtures
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

gzip -9n -c "$tests" > "$out/IdnaTestV2.txt.gz"
npm install --silent --prefix "$tmp/ref" "whatwg-url@$url"
NODE_PATH="$tmp/ref/node_modules" node "$root/tools/sweep.js" > "$tmp/sweep.tsv"
# (No R string can hold U+0000.)
awk -F'\t' '$1 > 0 && (($1 < 196608 && $1 % 37 == 0) || $1 % 1009 == 0)' "$tmp/sweep.tsv" |
  gzip -9n > "$out/code-points.tsv.gz"
echo "whatwg-url $url (tr46 $(node -p 'require(process.argv[1]).version' \
  "$tmp/ref/node_modules/tr46/package.json")): $(zcat "$out/code-points.tsv.gz" | wc -l) code points"
