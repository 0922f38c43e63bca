#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server on 127.0.0.1 and runs the
# whole test suite against it. The server is stopped on every way out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

server_dir=$(pwd)/build/test-server
stop_server() { scripts/firebird-test-server.sh stop "$server_dir"; }
trap stop_server EXIT
trap 'exit 130' INT TERM
scripts/firebird-test-server.sh start "$server_dir"
# shellcheck disable=SC1091
source "$server_dir/env"
export QT_QPA_PLATFORM=offscreen
# Settings written by the tests stay inside the build folder.
export XDG_CONFIG_HOME=$(pwd)/build/test-config
# Without arguments: every test but the benchmarks (scripts/bench.sh runs those).
[ $# -gt 0 ] || set -- -LE benchmark
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
