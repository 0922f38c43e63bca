#!/usr/bin/env bash
# Runs the benchmarks against the private Firebird server, printing what each step took: a
# database of 15,000 objects (made first, about 20 s) connected, read, selected and drawn.
set -euo pipefail
exec "$(dirname "$0")/test.sh" -L benchmark -V
