#!/usr/bin/env bash
# Checks the demo as a new user would meet it: makes it with make-demo.sh in a fresh home,
# starts the demo's program (offscreen) and waits until it has connected by itself, which shows
# as its saving the history entries of the two demo databases and the login. The home's own
# settings folder must stay untouched, and the demo must be made a second time over the first.
# Then, with a copy of the scripts whose shop.sql fails half-way, a failed run must leave no
# shop.fdb behind, and the next run with the script mended must make the whole database.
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

"$here/make-demo.sh" 2>"$home/usage.txt" && { echo "make-demo.sh ran without arguments"; exit 1; }
grep -q '^usage: .*make-demo.sh BUILD_DIR \[DIR\]$' "$home/usage.txt" ||
  { echo "no usage line:"; cat "$home/usage.txt"; exit 1; }

copy=$home/scripts
mkdir -p "$copy/demo"
cp "$here/make-demo.sh" "$copy/"
cp "$here/demo/security.sql" "$here/demo/shop.sql" "$copy/demo/"
# The first four tables are made, then a statement fails.
awk '/^create table/ && ++n == 5 { print "create table BROKEN (A nosuchtype);" } { print }' \
  "$here/demo/shop.sql" >"$copy/demo/shop.sql"
failed=$home/failed-demo
if "$copy/make-demo.sh" "$build" "$failed" >/dev/null 2>"$home/err.txt"; then
  echo "make-demo.sh succeeded with a broken shop.sql"; exit 1
fi
[ ! -e "$failed/shop.fdb" ] || { echo "a failed run left shop.fdb"; exit 1; }
for entry in "$failed"/* "$failed"/.[!.]*; do
  case ${entry##*/} in
    lock | bin | config | security.fdb | '*' | '.[!.]*') ;;
    *) echo "a failed run left ${entry##*/}"; exit 1 ;;
  esac
done
cp "$here/demo/shop.sql" "$copy/demo/shop.sql"
"$copy/make-demo.sh" "$build" "$failed" >/dev/null
tables=$(echo "show tables;" | FIREBIRD_LOCK=$failed/lock isql-fb -q -user SYSDBA "$failed/shop.fdb" |
  wc -w)
[ "$tables" -eq 6 ] || { echo "the mended run made $tables tables, not 6"; exit 1; }
echo "the demo connected by itself, twice; a failed run left no database behind"
