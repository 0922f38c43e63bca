#!/usr/bin/env bash
# Installs what is missing, builds Kestrel, prepares its demo (two small databases opened with
# Firebird's embedded engine, no server needed; see scripts/make-demo.sh) and starts it: Kestrel
# connects to the demo databases by itself. Your own settings are not touched.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
demo=$(scripts/make-demo.sh build "${KESTREL_DEMO_DIR:-}" | tail -n 1)

export XDG_CONFIG_HOME=$demo/config
export FIREBIRD_LOCK=$demo/lock
unset FIREBIRD
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kestrel on a virtual X server (xvfb-run -a)."
  exec xvfb-run -a "$demo/bin/kestrel" "$@"
fi
exec "$demo/bin/kestrel" "$@"
