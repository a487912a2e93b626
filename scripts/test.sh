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
# Under /tmp, which every user can reach: the clone may sit in a folder the server's
# user cannot enter.
pgdir=$(mktemp -d /tmp/dm-pgserver.XXXXXX)
# The server stops whatever the outcome; the exit status stays that of the tests.
trap '"$root/scripts/pgserver.sh" stop "$pgdir" || true; rm -rf "$pgdir"' EXIT
DM_TEST_PG_URL=$(scripts/pgserver.sh start "$pgdir")
export DM_TEST_PG_URL
cd build
ctest --output-on-failure -j2 --timeout 300 "$@"
