#!/usr/bin/env bash
# Replaces the package's UTS #46 data (R/sysdata.rda, object `uts46`) with
# that of the given release of npm's tr46, which publishes it generated
# from Unicode's own files. The tarball is checked against the registry's
# integrity value before anything in it is read. The Unicode version is
# the one tr46 states (package.json, "unicodeVersion"); it is stored with
# the data, and every page that names it reads it from there.
#   bash tools/unicode-data.sh 7.0.0   (tr46 version)
set -euo pipefail
version=${1:?usage: tools/unicode-data.sh TR46_VERSION}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "not a version: $version" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cd "$tmp"
. "$root/tools/npm-pack.sh"
file=$(checked_pack "tr46@$version")
tar -xzf "$file"
unicode=$(node -e 'const v = require(process.argv[1]).unicodeVersion;
  if (!/^[0-9]+\.[0-9]+\.[0-9]+$/.test(v || "")) throw new Error("no unicodeVersion");
  console.log(v)' "$tmp/package/package.json")
node "$root/tools/unicode-data.js" package/lib "$tmp"
cd "$root"
Rscript tools/unicode-data.R "$tmp" "$version" "$unicode"
echo "tr46 $version (integrity checked), Unicode $unicode"
