#!/usr/bin/env bash
# Writes tests/testthat/fixtures/idna-changes.tsv: the lines of Unicode's
# conformance file (IdnaTestV2.txt, for the older Unicode version) that
# hold a code point whose UTS #46 data changed in the newer one, each with
# the change and the answers of the URL Standard's reference
# implementation on the newer data (tools/idna-changes.js). Both tr46
# releases are checked against the registry's integrity values, and
# whatwg-url must use the newer one.
#   bash tools/idna-changes.sh 6.0.0 7.0.0 17.3.2 [IdnaTestV2.txt]
#   (older tr46, newer tr46, whatwg-url; the file: ../shared/data/unicode/)
set -euo pipefail
old=${1:?usage: tools/idna-changes.sh OLD_TR46 NEW_TR46 WHATWG_URL [IdnaTestV2.txt]}
new=${2:?usage: tools/idna-changes.sh OLD_TR46 NEW_TR46 WHATWG_URL [IdnaTestV2.txt]}
url=${3:?usage: tools/idna-changes.sh OLD_TR46 NEW_TR46 WHATWG_URL [IdnaTestV2.txt]}
root=$(cd "$(dirname "$0")/.." && pwd)
tests=$(realpath "${4:-$root/../shared/data/unicode/IdnaTestV2.txt}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$root/tools/npm-pack.sh"
for v in "$old" "$new"; do
  mkdir "$tmp/$v"
  (cd "$tmp/$v" && tar -xzf "$(checked_pack "tr46@$v")" &&
     node "$root/tools/unicode-data.js" package/lib .)
done
npm install --silent --prefix "$tmp/ref" "whatwg-url@$url"
used=$(node -p 'require(process.argv[1]).version' "$tmp/ref/node_modules/tr46/package.json")
[ "$used" = "$new" ] || { echo "whatwg-url $url uses tr46 $used, not $new" >&2; exit 1; }
NODE_PATH="$tmp/ref/node_modules" node "$root/tools/idna-changes.js" "$tmp/$old" "$tmp/$new" \
  "$tests" "$root/tests/testthat/fixtures/idna-changes.tsv"
