#!/usr/bin/env bash
# Installs what is missing, builds Kestrel and starts it. Without a display (neither DISPLAY
# nor WAYLAND_DISPLAY set) it runs on a virtual X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kestrel on a virtual X server (xvfb-run -a)."
  exec xvfb-run -a build/app/kestrel "$@"
fi
exec build/app/kestrel "$@"
