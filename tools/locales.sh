#!/usr/bin/env bash
# Runs the tests of host names, IP addresses, rules, lists, answers and the
# CLI in the C, C.UTF-8 and Turkish locales: the answers must not depend on
# the process locale.
# Makes the Turkish locale first where it is missing (Debian's `locales`).
#   bash tools/locales.sh           (make test-locales)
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

status=0
for loc in C C.UTF-8 tr_TR.UTF-8; do
  echo "== tests in LC_ALL=$loc"
  LC_ALL=$loc LANGUAGE=en Rscript tools/run-tests.R "hosts|suffix|rules|punycode|conformance|bad-input|bad-lists|default-list|idn|ip|cli" \
    || status=1
done
exit $status
