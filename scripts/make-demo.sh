#!/usr/bin/env bash
# Prepares the demo in DIR (default ~/.local/share/kestrel-demo), needing no server: a
# security-style database and a working database opened with Firebird's embedded engine, a
# copy of the program with a kestrel.ini that holds the (unchecked) password, and settings of
# its own in DIR/config that point at the two databases. The user's own settings are not
# touched. The databases are made once; the program copy is refreshed every time.
#
#   make-demo.sh BUILD_DIR [DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
dir=${2:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrel-demo}
mkdir -p "$dir/lock" "$dir/bin" "$dir/config"
dir=$(cd "$dir" && pwd)

unset FIREBIRD ISC_USER ISC_PASSWORD
export FIREBIRD_LOCK=$dir/lock

make_db() {
  local file=$1 script=$2
  [ -f "$file" ] && return 0
  { echo "create database '$file' user 'SYSDBA' page_size 4096 default character set NONE;"
    cat "$script"; } | isql-fb -q -sqldialect 1 -user SYSDBA >/dev/null
}
make_db "$dir/security.fdb" "$here/demo/security.sql"
make_db "$dir/shop.fdb" "$here/demo/shop.sql"

cp -f "$build/app/kestrel" "$dir/bin/kestrel"
printf '[Security]\nPassword=demo\n' >"$dir/bin/kestrel.ini"
XDG_CONFIG_HOME=$dir/config "$build/tools/kestrel-demo-settings" \
  "$dir/security.fdb" "$dir/shop.fdb" SYSDBA
echo "$dir"
