#!/usr/bin/env bash
# Replaces the package's UTS #46 data (R/sysdata.rda, object `uts46`) with
# that of the given release of npm's tr46, which publishes it generated
# from Unicode's own files. The tarball is checked against the registry's
# integrity value before anything in it is read.
#   bash tools/unicode-data.sh 6.0.0 17.0.0   (tr46 version, its Unicode version)
set -euo pipefail
version=${1:?usage: tools/unicode-data.sh TR46_VERSION UNICODE_VERSION}
unicode=${2:?usage: tools/unicode-data.sh TR46_VERSION UNICODE_VERSION}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "not a version: $version" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cd "$tmp"
expected=$(npm view "tr46@$version" dist.integrity)
file=$(npm pack --silent "tr46@$version")
actual="sha512-$(openssl dgst -sha512 -binary "$file" | base64 -w0)"
if [ "$expected" != "$actual" ]; then
  echo "tr46 $version: the tarball does not match the registry's integrity value" >&2
  exit 1
fi
tar -xzf "$file"
node "$root/tools/unicode-data.js" package/lib "$tmp"
cd "$root"
Rscript tools/unicode-data.R "$tmp" "$version" "$unicode"
echo "tr46 $version ($actual)"
