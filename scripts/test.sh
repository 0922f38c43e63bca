#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server on 127.0.0.1 and runs the
# whole test suite against it. The server is stopped on every way out.
#   test.sh --sanitize [ctest arguments]   the suite built with the sanitizers (build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
if [ "${1:-}" = --sanitize ]; then
  shift
  dir=build-asan
  scripts/install-deps.sh
  scripts/build.sh --sanitize
else
  scripts/install-deps.sh
  scripts/build.sh
fi

server_dir=$(pwd)/$dir/test-server
stop_server() { scripts/firebird-test-server.sh stop "$server_dir"; }
trap stop_server EXIT
tests_pid=
# An interrupt ends the running tests first (bash would otherwise wait for ctest to finish
# before it ran a trap), then the EXIT trap stops the server.
interrupted() {
  if [ -n "$tests_pid" ]; then
    kill -TERM -- "-$tests_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 -- "-$tests_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$tests_pid" 2>/dev/null || true
  fi
  exit 130
}
trap interrupted INT TERM
scripts/firebird-test-server.sh start "$server_dir"
# shellcheck disable=SC1091
source "$server_dir/env"
export QT_QPA_PLATFORM=offscreen
# Settings written by the tests stay inside the build folder.
export XDG_CONFIG_HOME=$(pwd)/$dir/test-config
# Without arguments: every test but the benchmarks (scripts/bench.sh runs those).
[ $# -gt 0 ] || set -- -LE benchmark
# ctest and the tests run in a process group of their own, so that an interrupt reaches all.
setsid ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "$@" &
tests_pid=$!
status=0
wait "$tests_pid" || status=$?
tests_pid=
exit "$status"
