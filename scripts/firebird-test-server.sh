#!/usr/bin/env bash
# Starts a private Firebird 3 SuperServer for the tests and stops it again.
#
#   firebird-test-server.sh start DIR   makes DIR the server's root (config, security database,
#                                        lock and temp folders), starts the server on 127.0.0.1 on a
#                                        free port and writes DIR/env with the variables the tests read
#   firebird-test-server.sh stop DIR    stops that server: TERM, a bounded wait, then KILL
#
# Nothing outside DIR is changed. start empties DIR first, and refuses a DIR that holds anything
# it does not make itself.
set -euo pipefail

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null || true)
FB_LIB=/usr/lib/${multiarch:-unknown}/firebird/3.0
FB_SERVER=/usr/sbin/firebird
# What start makes in DIR; a DIR holding anything else is not the server's own.
OWN_ENTRIES=(root lock tmp data env server.log server.pid)

free_port() {
  python3 - <<'PY' 2>/dev/null || echo $((30000 + RANDOM % 20000))
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# Fails when DIR exists and holds an entry that start does not make.
check_own() {
  local dir=$1 entry name own
  [ -d "$dir" ] || { [ ! -e "$dir" ] && return 0; echo "$dir is not a folder" >&2; return 1; }
  for entry in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=${entry##*/}
    own=
    for e in "${OWN_ENTRIES[@]}"; do [ "$name" = "$e" ] && own=yes; done
    if [ -z "$own" ]; then
      echo "refusing to empty $dir: it holds $name, which is not a test server's" >&2
      return 1
    fi
  done
}

start() {
  local dir=$1
  if [ ! -f "$FB_LIB/firebird.msg" ]; then
    echo "Firebird 3 is not installed in $FB_LIB (install firebird3.0-server)" >&2
    return 1
  fi
  check_own "$dir"
  stop "$dir" # a server still running there would lose its files under it
  rm -rf "$dir"
  mkdir -p "$dir/root" "$dir/lock" "$dir/tmp" "$dir/data"
  dir=$(cd "$dir" && pwd)
  local root=$dir/root
  cp "$FB_LIB/firebird.msg" "$root/"
  cp -rL "$FB_LIB/intl" "$root/intl"
  cp -L "$FB_LIB/plugins.conf" "$root/plugins.conf"
  ln -s "$FB_LIB/plugins" "$root/plugins"
  ln -s "$FB_LIB/UDF" "$root/UDF"
  local port; port=$(free_port)
  cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
TempDirectories = $dir/tmp
UdfAccess = None
CONF
  cat >"$root/databases.conf" <<CONF
security.db = $root/security3.fdb
{
	RemoteAccess = false
	DefaultDbCachePages = 50
}
CONF
  local password; password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  export FIREBIRD=$root FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp
  echo "create database '$root/security3.fdb';" | isql-fb -q >/dev/null
  echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
    isql-fb -q -user SYSDBA security.db >/dev/null
  setsid "$FB_SERVER" </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$dir/server.pid"
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      cat >"$dir/env" <<ENV
export FIREBIRD=$root
export FIREBIRD_LOCK=$dir/lock
export FIREBIRD_TMP=$dir/tmp
export KESTREL_TEST_FB_HOST=127.0.0.1/$port
export KESTREL_TEST_FB_PASSWORD=$password
export KESTREL_TEST_DATA=$dir/data
ENV
      echo "Firebird test server on 127.0.0.1:$port (root $dir)"
      return 0
    fi
    sleep 0.1
  done
  echo "Firebird test server did not open port $port; see $dir/server.log" >&2
  stop "$dir"
  return 1
}

stop() {
  local dir=$1 pid
  [ -f "$dir/server.pid" ] || return 0
  pid=$(cat "$dir/server.pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "Firebird test server $pid did not stop within 10 s: killing it" >&2
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
  fi
  rm -f "$dir/server.pid"
}

case "${1:-}" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
