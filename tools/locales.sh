#!/usr/bin/env bash
# Runs the tests of host names, IP addresses, rules, lists and answers in
# the C, C.UTF-8 and Turkish locales, or in those given: the answers must
# not depend on the process locale. (The CLI tests start their children in
# each locale themselves.)
# Makes the Turkish locale first where it is missing (Debian's `locales`).
#   bash tools/locales.sh [LOCALE ...]     (make test-locales [LOCALES=...])
set -euo pipefail
cd "$(dirname "$0")/.."

has_locale() { locale -a 2>/dev/null | tr -d '_.-' | tr 'A-Z' 'a-z' | grep -qx "$1"; }

if ! has_locale trtrutf8; then
  SUDO=$( [ "$(id -u)" = 0 ] || echo sudo )
  if ! command -v localedef >/dev/null 2>&1 || [ ! -d /usr/share/i18n/locales ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends locales
  fi
  $SUDO localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
fi

# The files whose answers could depend on the locale, by name.
files="hosts suffix rules punycode conformance bad-input bad-lists default-list list-streams idn idna ip site cookie"
filter="^($(echo $files | tr ' ' '|'))\$"
[ $# -gt 0 ] || set -- C C.UTF-8 tr_TR.UTF-8
status=0
for loc in "$@"; do
  echo "== tests in LC_ALL=$loc"
  VORN_LOCALE_RUN=1 LC_ALL=$loc LANGUAGE=en Rscript tools/run-tests.R "$filter" || status=1
done
exit $status
