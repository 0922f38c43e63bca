#!/usr/bin/env bash
# Prepares the demo in DIR (default ~/.local/share/kestrel-demo), needing no server: a
# security-style database and a working database opened with Firebird's embedded engine, a
# copy of the program with a kestrel.ini that holds the (unchecked) password, and settings of
# its own in DIR/config that point at the two databases. The user's own settings are not
# touched. The databases are made once; the program copy is refreshed every time. Each database
# is made under a temporary name and moved into place only when its whole script has run, so a
# failed run leaves nothing that a later run would take for a finished database.
#
#   make-demo.sh BUILD_DIR [DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: $0 BUILD_DIR [DIR]" >&2; exit 2; }
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
[ -x "$1/app/kestrel" ] || { echo "$0: no built program $1/app/kestrel" >&2; usage; }
build=$(cd "$1" && pwd)
dir=${2:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrel-demo}
mkdir -p "$dir/lock" "$dir/bin" "$dir/config"
dir=$(cd "$dir" && pwd)

unset FIREBIRD ISC_USER ISC_PASSWORD
export FIREBIRD_LOCK=$dir/lock
# The real isql of the installed Firebird (4 before 3): Debian 13's /usr/bin/isql-fb is a wrapper
# script that picks a version and sets FIREBIRD itself. Debian 12's is the program.
isql="isql-fb"
for v in 4.0 3.0; do
  if [ -x "/usr/lib/firebird/$v/bin/isql-fb" ]; then
    isql=/usr/lib/firebird/$v/bin/isql-fb
    break
  fi
done

make_db() {
  local file=$1 script=$2
  [ -f "$file" ] && return 0
  local part=$file.part
  rm -f "$part"
  if ! { echo "create database '$part' user 'SYSDBA' page_size 4096 default character set NONE;"
         cat "$script"; } | "$isql" -q -bail -sqldialect 1 -user SYSDBA >/dev/null; then
    rm -f "$part"
    echo "$0: making $file from $script failed" >&2
    return 1
  fi
  mv -f "$part" "$file"
}
make_db "$dir/security.fdb" "$here/demo/security.sql"
make_db "$dir/shop.fdb" "$here/demo/shop.sql"

cp -f "$build/app/kestrel" "$dir/bin/kestrel"
# Kestrel uses a stored password only from a file that no other user can read.
(umask 077 && printf '[Security]\nPassword=demo\n' >"$dir/bin/kestrel.ini")
chmod 600 "$dir/bin/kestrel.ini"
XDG_CONFIG_HOME=$dir/config "$build/tools/kestrel-demo-settings" \
  "$dir/security.fdb" "$dir/shop.fdb" SYSDBA
echo "$dir"
