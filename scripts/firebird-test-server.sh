#!/usr/bin/env bash
# Starts a private Firebird SuperServer for the tests and stops it again.
#
#   firebird-test-server.sh start DIR   makes DIR the server's root (config, security database,
#                                        lock and temp folders), starts the server on 127.0.0.1 on a
#                                        free port and writes DIR/env with the variables the tests read
#   firebird-test-server.sh stop DIR    stops that server: TERM, a bounded wait, then KILL
#
# The server is the real server binary of the Firebird installed here (Firebird 4 before 3, never
# the packages' wrapper scripts, which reset FIREBIRD), run with a private configuration.
#
# With KESTREL_FIREBIRD_ROOT=ROOT (a root folder made by scripts/firebird4-root.sh) the server is
# instead the Firebird of that root, run with chroot: its private configuration, security
# database, lock and temp folders are in ROOT under DIR's own path (ROOT/DIR), and DIR/data is a
# link to ROOT/DIR/data, so that DIR/data/x.fdb names the same file on this machine and for the
# server. The client side of DIR (DIR/root, which FIREBIRD in DIR/env names, for this machine's
# client library and embedded engine) is made from this machine's Firebird as without the root.
# The server is the process in DIR/server.pid (chroot and env exec it), leader of its own process
# group.
#
# DIR/env exports FIREBIRD, FIREBIRD_LOCK, FIREBIRD_TMP, KESTREL_TEST_FB_HOST (127.0.0.1/PORT),
# KESTREL_TEST_FB_PASSWORD (SYSDBA's), KESTREL_TEST_DATA (DIR/data), KESTREL_TEST_FB_VERSION (the
# server's major version, as its binary tells it) and, with a root, KESTREL_FIREBIRD_ROOT.
#
# Nothing outside DIR (and ROOT/DIR) is changed. start empties DIR first, and refuses a DIR that
# holds anything it does not make itself.
set -euo pipefail

# What start makes in DIR; a DIR holding anything else is not the server's own.
OWN_ENTRIES=(root lock tmp data env server.log server.pid)
# What start makes in ROOT/DIR, the server's side of DIR in a root.
OWN_ROOT_ENTRIES=(fb lock tmp data)
# Inside a root: one record per DIR made there, and the copies of the server's files made once.
ROOT_STATE=/var/lib/kestrel-test-server

free_port() {
  python3 - <<'PY' 2>/dev/null || echo $((30000 + RANDOM % 20000))
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

is_elf() { [ -f "$1" ] && [ "$(head -c 4 "$1" | tail -c 3)" = ELF ]; }

# Finds the Firebird installed under PREFIX ("" for this machine, or a root folder). Sets FB_VER
# (4.0 or 3.0), FB_SERVER and FB_ISQL (the real binaries, never the wrappers), FB_LIB (the folder of
# plugins, intl and plugins.conf) and FB_MSG (firebird.msg), all as paths seen from inside PREFIX.
find_firebird() {
  local prefix=$1 v lib
  FB_VER='' FB_SERVER='' FB_ISQL='' FB_LIB='' FB_MSG=''
  for v in 4.0 3.0; do
    for lib in "$prefix"/usr/lib/*/firebird/"$v"; do
      [ -d "$lib/plugins" ] && break
    done
    [ -d "$lib/plugins" ] || continue
    if is_elf "$prefix/usr/lib/firebird/$v/bin/firebird"; then
      FB_SERVER=/usr/lib/firebird/$v/bin/firebird
    elif [ "$v" = 3.0 ] && is_elf "$prefix/usr/sbin/firebird"; then
      FB_SERVER=/usr/sbin/firebird # Debian 12: the binary itself
    else
      continue
    fi
    if is_elf "$prefix/usr/lib/firebird/$v/bin/isql-fb"; then
      FB_ISQL=/usr/lib/firebird/$v/bin/isql-fb
    elif is_elf "$prefix/usr/bin/isql-fb"; then
      FB_ISQL=/usr/bin/isql-fb
    else
      FB_SERVER=
      continue
    fi
    FB_VER=$v
    FB_LIB=${lib#"$prefix"}
    break
  done
  [ -n "$FB_VER" ] || return 1
  # Debian 13's Firebird 3 ships no firebird.msg: the client library's (Firebird 4's) serves, its
  # message numbers being those of Firebird 3 and more.
  FB_MSG=
  for lib in "$prefix$FB_LIB" "$prefix"/usr/lib/*/firebird/*; do
    if [ -f "$lib/firebird.msg" ]; then
      FB_MSG=${lib#"$prefix"}/firebird.msg
      break
    fi
  done
}

# The major version the server binary FB_SERVER tells ("... LI-V4.0.5.3140 Firebird 4.0"), run as
# given by the arguments (e.g. chroot ROOT); the folder's version when it says nothing readable.
server_major() {
  local said
  said=$(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@" "$FB_SERVER" -z </dev/null 2>/dev/null || true)
  if [[ $said =~ -V([0-9]+)\.[0-9] ]]; then
    echo "${BASH_REMATCH[1]}"
  else
    echo "${FB_VER%%.*}"
  fi
}

# The engine plugin in a plugins folder, for the Providers line: Engine13 for Firebird 4,
# Engine12 for Firebird 3.
engine_of() {
  local so
  for so in "$1"/libEngine*.so; do
    [ -f "$so" ] && { so=${so##*/lib}; echo "${so%.so}"; return; }
  done
  echo Engine12
}

# Fails when DIR exists and holds an entry that is not one of the names given after it.
check_own() {
  local dir=$1 entry name own e
  shift
  [ -d "$dir" ] || { [ ! -e "$dir" ] && return 0; echo "$dir is not a folder" >&2; return 1; }
  for entry in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=${entry##*/}
    own=
    for e in "$@"; do [ "$name" = "$e" ] && own=yes; done
    if [ -z "$own" ]; then
      echo "refusing to empty $dir: it holds $name, which is not a test server's" >&2
      return 1
    fi
  done
}

# firebird.conf and databases.conf of a private root; paths as the server sees them.
write_conf() {
  local root=$1 seen=$2 port=$3 tmp=$4 security=$5 engine=$6
  cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $seen/$security
TempDirectories = $tmp
UdfAccess = None
Providers = Remote,$engine,Loopback
CONF
  cat >"$root/databases.conf" <<CONF
security.db = $seen/$security
{
	RemoteAccess = false
	DefaultDbCachePages = 50
}
CONF
}

# Makes the client side of DIR from this machine's Firebird (found by find_firebird ""): DIR/root
# with configuration, messages, character sets, plugins and a security database with SYSDBA.
make_host_root() {
  local dir=$1 port=$2 password=$3 root=$1/root security
  cp "$FB_MSG" "$root/firebird.msg"
  cp -rL "$FB_LIB/intl" "$root/intl"
  cp -L "$FB_LIB/plugins.conf" "$root/plugins.conf"
  # Firebird 3's client library loads the plugins through a link; Firebird 4's (Debian 13's, also
  # under its Firebird 3 server) refuses them so ("Actual module name does not match requested").
  local client
  client=$(readlink -f /usr/lib/*/libfbclient.so.2 2>/dev/null | head -n 1)
  if [[ ${client##*/} == libfbclient.so.3.* ]]; then
    ln -s "$FB_LIB/plugins" "$root/plugins"
  else
    cp -rL "$FB_LIB/plugins" "$root/plugins"
  fi
  [ ! -d "$FB_LIB/UDF" ] || ln -s "$FB_LIB/UDF" "$root/UDF"
  security=security${FB_VER%%.*}.fdb
  write_conf "$root" "$root" "$port" "$dir/tmp" "$security" "$(engine_of "$root/plugins")"
  local run=(env FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" "$FB_ISQL" -q)
  echo "create database '$root/$security';" | "${run[@]}" >/dev/null
  echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
    "${run[@]}" -user SYSDBA security.db >/dev/null
}

# Removes the server sides in ROOT of DIRs that no longer exist (left by tests that made a DIR of
# their own and removed it).
prune_root() {
  local froot=$1 record gone
  for record in "$froot$ROOT_STATE"/servers/*; do
    [ -f "$record" ] || continue
    gone=$(cat "$record")
    if [ -z "$gone" ] || [ "$gone" = / ] || [ -e "$gone" ]; then continue; fi
    if check_own "$froot$gone" "${OWN_ROOT_ENTRIES[@]}" 2>/dev/null; then
      rm -rf --one-file-system "${froot:?}$gone"
    fi
    rm -f "$record"
  done
}

# The copies of the root's Firebird files that each server of it links to: made once, inside the
# chroot (the packages' links are absolute), into a new folder renamed into place when complete.
root_template() {
  local froot=$1 name=$2 template=$ROOT_STATE/template-$2
  if [ ! -d "$froot$template" ]; then
    mkdir -p "$froot$ROOT_STATE"
    local part; part=$(mktemp -d "$froot$ROOT_STATE/.template-$name.XXXXXX")
    part=${part#"$froot"}
    # shellcheck disable=SC2016 # the chroot's shell expands them
    chroot "$froot" /bin/sh -ec 'cp -rL "$1"/plugins "$1"/intl "$2"/
      cp -L "$1"/plugins.conf "$2"/plugins.conf; cp -L "$3" "$2"/firebird.msg' \
      sh "$FB_LIB" "$part" "$FB_MSG"
    chmod 755 "$froot$part"
    mv -T "$froot$part" "$froot$template" 2>/dev/null || rm -rf "${froot:?}$part" # another start won
  fi
  echo "$template"
}

start() {
  local dir=$1 froot=${KESTREL_FIREBIRD_ROOT:-}
  if [ -n "$froot" ]; then
    [ -d "$froot" ] || { echo "KESTREL_FIREBIRD_ROOT: no folder $froot (make it with scripts/firebird4-root.sh)" >&2; return 1; }
    froot=$(cd "$froot" && pwd)
    [ "$(id -u)" -eq 0 ] || { echo "a server in the root $froot needs root (chroot)" >&2; return 1; }
    if ! find_firebird "$froot"; then
      echo "no Firebird server in the root $froot (make it with scripts/firebird4-root.sh)" >&2
      return 1
    fi
    local srv_ver=$FB_VER srv_server=$FB_SERVER srv_isql=$FB_ISQL srv_lib=$FB_LIB srv_msg=$FB_MSG
  fi
  if ! find_firebird ""; then
    echo "no Firebird server installed here (install firebird3.0-server or firebird4.0-server)" >&2
    return 1
  fi
  if [ -z "$FB_MSG" ]; then
    echo "Firebird $FB_VER in $FB_LIB has no firebird.msg" >&2
    return 1
  fi
  check_own "$dir" "${OWN_ENTRIES[@]}"
  stop "$dir" # a server still running there would lose its files under it
  rm -rf "$dir"
  mkdir -p "$dir/root" "$dir/lock" "$dir/tmp"
  dir=$(cd "$dir" && pwd)
  local root=$dir/root port password
  port=$(free_port)
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  make_host_root "$dir" "$port" "$password"

  local version run=() log=$dir/server.log fblog
  if [ -z "$froot" ]; then
    mkdir "$dir/data"
    version=$(server_major env FIREBIRD="$root")
    run=(env FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" "$FB_SERVER")
    fblog="the Firebird log ($root/firebird${FB_VER}.log or /var/log/firebird)"
  else
    case "$dir/" in
      "$froot"/*) echo "refusing $dir: it is inside the root $froot" >&2; return 1 ;;
    esac
    case "$froot/" in
      "$dir"/*) echo "refusing $dir: it holds the root $froot" >&2; return 1 ;;
    esac
    FB_VER=$srv_ver FB_SERVER=$srv_server FB_ISQL=$srv_isql FB_LIB=$srv_lib FB_MSG=$srv_msg
    [ -n "$FB_MSG" ] || { echo "Firebird $FB_VER in the root $froot has no firebird.msg" >&2; return 1; }
    prune_root "$froot"
    local side=$froot$dir template
    check_own "$side" "${OWN_ROOT_ENTRIES[@]}"
    rm -rf --one-file-system "$side"
    mkdir -p "$side/lock" "$side/tmp" "$side/data" "$froot$ROOT_STATE/servers"
    printf '%s\n' "$dir" >"$froot$ROOT_STATE/servers/$(printf '%s' "$dir" | md5sum | cut -c1-16)"
    ln -s "$side/data" "$dir/data"
    version=$(server_major chroot "$froot")
    template=$(root_template "$froot" "$version-$(stat -c %Y "$froot$FB_SERVER")")
    cp -al "$froot$template" "$side/fb" 2>/dev/null || cp -a "$froot$template" "$side/fb"
    local security=security${FB_VER%%.*}.fdb
    write_conf "$side/fb" "$dir/fb" "$port" "$dir/tmp" "$security" "$(engine_of "$side/fb/plugins")"
    # The root's programs get a clean environment: nothing of this machine's (library paths,
    # sanitizer settings) reaches them.
    run=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin
      FIREBIRD="$dir/fb" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" chroot "$froot")
    echo "create database '$dir/fb/$security';" | "${run[@]}" "$FB_ISQL" -q >/dev/null
    echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
      "${run[@]}" "$FB_ISQL" -q -user SYSDBA security.db >/dev/null
    run+=("$FB_SERVER")
    fblog="$side/fb/firebird${FB_VER}.log"
  fi

  # setsid (no fork: this background job leads no group yet), env and chroot all exec: $! is the
  # server itself, leader of a process group of its own.
  setsid "${run[@]}" </dev/null >"$log" 2>&1 &
  echo $! >"$dir/server.pid"
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      {
        echo "export FIREBIRD=$root"
        echo "export FIREBIRD_LOCK=$dir/lock"
        echo "export FIREBIRD_TMP=$dir/tmp"
        echo "export KESTREL_TEST_FB_HOST=127.0.0.1/$port"
        echo "export KESTREL_TEST_FB_PASSWORD=$password"
        echo "export KESTREL_TEST_DATA=$dir/data"
        echo "export KESTREL_TEST_FB_VERSION=$version"
        [ -z "$froot" ] || echo "export KESTREL_FIREBIRD_ROOT=$froot"
      } >"$dir/env"
      echo "Firebird $version test server on 127.0.0.1:$port (root $dir${froot:+, server in $froot})"
      return 0
    fi
    sleep 0.1
  done
  echo "Firebird test server did not open port $port; see $log and $fblog" >&2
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
