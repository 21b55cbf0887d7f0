#!/usr/bin/env bash
# scripts/bootstrap's test of a package, on dpkg's Status field: a table of
# states, each installed or missing. dpkg-query is a stand-in that answers
# the state of the row.
#
#   bootstrap_installed_test.sh PATH-OF-scripts/bootstrap
set -u
eval "$(sed -n '/^installed() {/,/^}/p' "$1")"
declare -F installed >/dev/null || { echo "no installed() in $1"; exit 1; }

state=""
dpkg-query() {
  [ -n "$state" ] || return 1
  printf '%s' "$state"
}

failures=0
expect() {
  state=$1
  local wanted=$2 seen=missing
  installed somepackage && seen=installed
  if [ "$seen" != "$wanted" ]; then
    echo "FAIL: '${state:-not known to dpkg}' is $seen, should be $wanted"
    failures=$((failures + 1))
  fi
}
expect "install ok installed" installed
expect "hold ok installed" installed
# Triggers to run for it (man-db, ldconfig) or awaited from another package.
expect "install ok triggers-pending" installed
expect "install ok triggers-awaited" installed
expect "install ok half-configured" missing
expect "install ok unpacked" missing
expect "install ok half-installed" missing
expect "deinstall ok config-files" missing
expect "unknown ok not-installed" missing
expect "" missing
[ "$failures" -eq 0 ] && echo "bootstrap's test of a package: all states as they should be"
exit "$failures"
