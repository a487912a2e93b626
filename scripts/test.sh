#!/usr/bin/env bash
# Builds everything and runs the whole test suite, formatting check included. A scratch
# PostgreSQL server runs for the tests of server databases (DM_TEST_PG_URL names it) and
# is stopped at the end, whatever the outcome.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
scripts/check-format.sh
root=$PWD
pgdir=$root/build/pgserver
rm -rf "$pgdir"
DM_TEST_PG_URL=$(scripts/pgserver.sh start "$pgdir")
export DM_TEST_PG_URL
# The server stops whatever the outcome; the exit status stays that of the tests.
trap '"$root/scripts/pgserver.sh" stop "$pgdir" || true; rm -rf "$pgdir"' EXIT
cd build
ctest --output-on-failure -j2 --timeout 300 "$@"
