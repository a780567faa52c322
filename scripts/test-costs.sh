#!/bin/sh
# Prints the table of the tests' seconds (TVX_TEST_COSTS: "<seconds> <ctest name>", one a line)
# from the times ctest kept of the last run in a build folder:
#   scripts/test-costs.sh build-asan >.ci/test-costs-asan.txt
# Take it from a run of the whole suite on two cores, as CI runs it (`taskset -c 0,1`), so that
# the order it gives ctest is the one that keeps two cores busy to the end.
set -eu
data=${1:?usage: $0 <build folder>}/Testing/Temporary/CTestCostData.txt
[ -f "$data" ] || { echo "$data: no ctest run in that folder" >&2; exit 1; }
echo "# Seconds of each ctest test in one run on two cores (scripts/test-costs.sh)."
sed '/^---$/,$d' "$data" | awk 'NF == 3 { printf "%.1f %s\n", ($3 < 0.1 ? 0.1 : $3), $1 }' | sort -k2
