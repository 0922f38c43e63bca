#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server on 127.0.0.1 and runs the
# whole test suite against it. The server is stopped on every way out.
#   test.sh [ctest arguments]              the suite against this machine's Firebird (3 on Debian 12)
#   test.sh --sanitize [ctest arguments]   the suite built with the sanitizers (build-asan)
#   test.sh --thread-sanitize              the tests of the client library's thread
#                                          (tst_clientthread, tst_clientthreadcalls) built
#                                          with ThreadSanitizer (build-tsan)
#   test.sh --firebird4 [ctest arguments]  the suite against a Firebird 4 server run from a Debian 13
#                                          root folder (build/firebird4/root, or the one
#                                          KESTREL_FIREBIRD_ROOT names; made by
#                                          scripts/firebird4-root.sh when missing); the fuzz
#                                          targets are left out, they do not use the server
# --sanitize and --firebird4 go together too. Without --firebird4, KESTREL_FIREBIRD_ROOT is ignored.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=
firebird4=
tsan=
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --thread-sanitize) tsan=1 ;;
    --firebird4) firebird4=1 ;;
    *) break ;;
  esac
  shift
done
scripts/install-deps.sh
if [ -n "$tsan" ]; then
  dir=build-tsan
  scripts/build.sh --thread-sanitize
elif [ -n "$sanitize" ]; then
  dir=build-asan
  scripts/build.sh --sanitize
else
  dir=build
  scripts/build.sh
fi

if [ -n "$firebird4" ]; then
  # The server, and the own servers some tests start through firebird-test-server.sh, run from
  # the root; the client side stays this machine's Firebird 3.
  KESTREL_FIREBIRD_ROOT=${KESTREL_FIREBIRD_ROOT:-$(pwd)/build/firebird4/root}
  export KESTREL_FIREBIRD_ROOT
  scripts/firebird4-root.sh "$KESTREL_FIREBIRD_ROOT"
  KESTREL_FIREBIRD_ROOT=$(cd "$KESTREL_FIREBIRD_ROOT" && pwd)
  run_dir=$(pwd)/build/firebird4
  suffix=${sanitize:+-asan}
  default_tests=(-LE 'benchmark|fuzz')
else
  unset KESTREL_FIREBIRD_ROOT
  run_dir=$(pwd)/$dir
  suffix=
  default_tests=(-LE benchmark)
  [ -z "$tsan" ] || default_tests=(-R '^tst_clientthread(calls)?$')
fi
server_dir=$run_dir/test-server$suffix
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
export XDG_CONFIG_HOME=$run_dir/test-config$suffix
# Without arguments: every test but the benchmarks (scripts/bench.sh runs those), and against
# Firebird 4 but the fuzz targets too.
[ $# -gt 0 ] || set -- "${default_tests[@]}"
# ctest and the tests run in a process group of their own, so that an interrupt reaches all.
setsid ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "$@" &
tests_pid=$!
status=0
wait "$tests_pid" || status=$?
tests_pid=
exit "$status"
