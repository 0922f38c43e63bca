#!/usr/bin/env bash
# Builds Kestrel and runs each libFuzzer target for a bounded time (default 60 s each), with
# its seeds; new inputs stay in build/fuzz/corpus-<target>. Prints each target's executions.
#   fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh
scripts/build.sh >/dev/null
status=0
for target in profilestring registrystore privilegestatement rightsfile; do
  mkdir -p "build/fuzz/corpus-$target"
  log=build/fuzz/fuzz_$target.log
  if build/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "build/fuzz/corpus-$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}') executions in ${seconds} s, no failure"
  else
    status=1
    echo "fuzz_$target: FAILED, see $log" >&2
  fi
done
exit "$status"
