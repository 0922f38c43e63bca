#!/usr/bin/env bash
# Checks the demo as a new user would meet it: makes it with make-demo.sh in a fresh home,
# starts the demo's program (offscreen) and waits until it has connected by itself, which shows
# as its saving the history entries of the two demo databases and the login. The home's own
# settings folder must stay untouched, and the demo must be made a second time over the first.
#
#   check-demo.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
home=$(mktemp -d)
pid=
cleanup() {
  # The embedded engine takes SIGTERM for its own shutdown, so the program is killed.
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME FIREBIRD FIREBIRD_LOCK

for round in first second; do
  demo=$("$here/make-demo.sh" "$build" | tail -n 1)
  [ "$demo" = "$home/.local/share/kestrel-demo" ] || { echo "demo made in '$demo'"; exit 1; }
  settings=$demo/config/Quillon/Kestrel/settings.json
  XDG_CONFIG_HOME=$demo/config FIREBIRD_LOCK=$demo/lock QT_QPA_PLATFORM=offscreen \
    "$demo/bin/kestrel" >"$home/out.txt" 2>&1 &
  pid=$!
  connected=
  for _ in $(seq 100); do
    if grep -q '"path": "Software\\\\Quillon\\\\Kestrel\\\\Logins"' "$settings" 2>/dev/null; then
      connected=yes
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$connected" ]; then
    echo "$round run: the demo did not connect by itself"; cat "$home/out.txt"; exit 1
  fi
  for path in "$demo/security.fdb" "$demo/shop.fdb" SYSDBA; do
    grep -qF "\"name\": \"$path\"" "$settings" || { echo "no history entry $path"; exit 1; }
  done
  kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; pid=
  [ ! -e "$home/.config" ] || { echo "the user's own settings folder was touched"; exit 1; }
  # The next round starts from the three values again.
  rm -f "$settings"
done
echo "the demo connected by itself, twice"
