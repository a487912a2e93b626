#!/usr/bin/env bash
# Runs the default test run under strace and fails when any process of it opened a device
# of the machine: a serial port (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*) or any other
# /dev entry but /dev/null, /dev/zero, /dev/random, /dev/urandom, /dev/shm/*, and the
# pseudo-terminals that socat makes (/dev/ptmx, /dev/pts/*). A failed open counts too:
# it was still an attempt on the machine's device.
# Not part of the default run (it needs root for the namespace tests and takes as long as
# the suite). Builds first; arguments go to ctest (e.g. -R NAME). The compaction fault tests
# are left out: they run the compaction under strace themselves, and a traced process cannot
# be traced twice; they open no device.
# usage: scripts/check-devices.sh [CTEST-ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v strace >/dev/null || {
    echo "check-devices: strace is not installed (apt-get install strace)" >&2
    exit 2
}
scripts/build.sh
trace=$(mktemp -d)/openat.trace
echo "check-devices: tracing the test run into $trace"
status=0
(cd build && strace -f -qq --seccomp-bpf -s 256 -e trace=open,openat,openat2 -o "$trace" \
    ctest -j2 --timeout 300 -E '^CompactionFaults[.]' "$@") || status=$?

allowed='^/dev/(null|zero|random|urandom|ptmx|pts/[0-9]+|shm/.*)$'
touched=$(grep -oE '"/dev/[^"]*"' "$trace" | tr -d '"' | grep -vE "$allowed" | sort | uniq -c || true)
opened=$(grep -oE '"/dev/[^"]*"' "$trace" | tr -d '"' | sort | uniq -c || true)
echo "check-devices: device paths opened (count, path):"
echo "${opened:-  none}"
if [ -n "$touched" ]; then
    echo "check-devices: FAILED, the tests opened devices of the machine:"
    echo "$touched"
    echo "check-devices: the first opens of each (pid, call):"
    echo "$touched" | awk '{print $2}' | while read -r path; do
        grep -F "\"$path\"" "$trace" | head -3
    done
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "check-devices: no device of the machine was opened, but ctest failed ($status)"
    exit "$status"
fi
echo "check-devices: passed, no device of the machine was opened"
