#!/usr/bin/env bash
# Checks Kestrel on a fresh Debian 13 (trixie) machine with only the project's own steps: makes a
# new minimal Debian 13 root folder with debootstrap, copies the working tree into it as it is
# (every file git tracks or would track, uncommitted changes included, without .git), and runs
# there, with chroot, one stage after the other:
#
#   install   scripts/install-deps.sh (apt-get update, the compiler, Qt 6.8, Firebird 4 ...)
#   build     scripts/build.sh
#   suite     scripts/test.sh: the whole suite against a Firebird 4 server of that root
#   demo      scripts/run.sh on a virtual X server, until the demo has connected by itself to its
#             two databases with the embedded engine (at most 90 s), then it is ended
#
# and prints how long each stage took. A failing suite does not stop the demo stage; the script
# fails when any stage failed. Each stage's output is in LOGS/STAGE.log (LOGS is ROOT.logs);
# the suite's lines are in LOGS/suite.log.
#
#   debian13-check.sh [--reuse] [ROOT]
#
# ROOT defaults to build-debian13/root. Without --reuse an earlier ROOT is removed first and
# everything is made from nothing (measured on 15 cores: root 27-37 s, install 40-58 s, build
# 84-89 s, suite 64-69 s, demo 5-7 s: under 5 min in all; ROOT takes 3.3 GB). With --reuse a
# ROOT that an earlier run completed keeps its packages and its build folder: only the tree is
# copied again, and the stages run on it (install finds nothing missing).
#
# Needs root (debootstrap, chroot, mount); installs debootstrap when missing. ROOT gets its own
# device nodes, never a bind mount of this machine's /dev. /proc and a tmpfs on /dev/shm are
# mounted inside ROOT only while the stages run, and on every way out every process running in
# ROOT is ended and every mount below ROOT undone, so that removing ROOT never reaches this
# machine's files. The packages' scripts start no service in ROOT (policy-rc.d).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/debian-root-lib.sh
source scripts/debian-root-lib.sh
src=$(pwd -P)

SUITE=trixie
MIRROR=http://deb.debian.org/debian
TREE=/work/kestrel # the tree's place inside ROOT
MARKER=.kestrel-debian13-check
DEMO_WAIT=90

usage() { echo "usage: $0 [--reuse] [ROOT]" >&2; exit 2; }
reuse=
case "${1:-}" in
  --reuse) reuse=1; shift ;;
  -*) usage ;;
esac
[ $# -le 1 ] || usage
given=${1:-build-debian13/root}
[ -n "$given" ] || usage
mkdir -p "$(dirname "$given")"
root=$(cd "$(dirname "$given")" && pwd -P)/$(basename "$given")
root=${root%/.}
case "$root" in
  / | //* | */.. | "$src") echo "refusing to make a root at $given" >&2; exit 2 ;;
esac
case "$src/" in
  "$root"/*) echo "refusing to make a root at $given: it holds this tree" >&2; exit 2 ;;
esac
logs=$root.logs
if [ "$(id -u)" -ne 0 ]; then
  echo "$0 needs root (debootstrap, chroot, mount)" >&2
  exit 1
fi

# One run at a time for one root.
exec 9>"$root.lock"
flock -n 9 || { echo "another run uses $root" >&2; exit 1; }

# Every mount at or below ROOT, deepest first.
# Ends every process whose root folder is ROOT (the stages' programs, a test server, the demo).
end_root_processes() {
  local p pids=()
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
  for _ in $(seq 1 50); do
    local left=
    for p in "${pids[@]}"; do [ -e "/proc/$p" ] && left=1; done
    [ -z "$left" ] && return 0
    sleep 0.1
  done
}
cleanup() {
  local status=$?
  end_root_processes
  unmount_all
  if [ -n "$(mounts_below_root)" ]; then
    echo "still mounted below $root:" >&2
    mounts_below_root >&2
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Stage timing: "NAME SECONDS RESULT" lines, printed at the end.
times=()
now() { date +%s%N; }
seconds() { local ns=$(($2 - $1)); printf '%d.%d' $((ns / 1000000000)) $((ns / 100000000 % 10)); }
failed=()
record() { # NAME START STATUS
  local took; took=$(seconds "$2" "$(now)")
  if [ "$3" -eq 0 ]; then times+=("$1 ${took}s ok"); else times+=("$1 ${took}s FAILED"); failed+=("$1"); fi
  echo "== $1: ${took}s, $([ "$3" -eq 0 ] && echo ok || echo "failed (status $3)")"
}
report() {
  echo
  echo "Debian 13 check of $src in $root:"
  local line
  for line in "${times[@]}"; do
    # shellcheck disable=SC2086 # NAME TIME RESULT
    printf '  %-8s %8s  %s\n' $line
  done
  echo "  logs in $logs"
}
fatal() { # NAME START STATUS: a stage the later ones need failed
  record "$@"
  tail -n 30 "$logs/$1.log" >&2
  report
  exit 1
}

# Runs a command in ROOT's tree with a clean environment, as a new login there would.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb /bin/bash -c "cd $TREE && $1"
}

mkdir -p "$logs"
rm -f "$logs"/*.log

if [ -n "$reuse" ] && [ -f "$root/$MARKER" ]; then
  echo "Reusing the Debian 13 root $root ($(cat "$root/$MARKER"))"
  times+=("root - reused")
else
  [ -z "$reuse" ] || echo "No complete root at $root to reuse: making it from nothing"
  if [ -e "$root" ] || [ -L "$root" ]; then
    echo "Removing the earlier root $root"
    end_root_processes
    unmount_all
    if [ -n "$(mounts_below_root)" ]; then
      echo "refusing to remove $root: something is still mounted below it" >&2
      exit 1
    fi
    rm -rf --one-file-system "$root"
  fi
  install_debootstrap
  echo "== root: debootstrap --variant=minbase $SUITE $root $MIRROR"
  start=$(now)
  status=0
  debootstrap --variant=minbase "$SUITE" "$root" "$MIRROR" >"$logs/root.log" 2>&1 || status=$?
  unmount_all # whatever debootstrap left mounted
  [ "$status" -eq 0 ] || fatal root "$start" "$status"
  prepare_root
  record root "$start" 0
fi

# The tree as it is: tracked files as they are now (deleted ones left out) and the untracked ones
# git does not ignore. With --reuse the earlier copy's build folder stays (cmake rebuilds what
# changed: tar keeps the files' times).
echo "Copying the working tree to $root$TREE"
mkdir -p "$root$TREE"
find "$root$TREE" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf --one-file-system {} +
git -C "$src" ls-files -z --cached --others --exclude-standard |
  (cd "$src" && while IFS= read -r -d '' f; do
    if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
  done) |
  tar -C "$src" --null --no-recursion -T - -cf - | tar -C "$root$TREE" -xf -
if [ -n "$(git -C "$src" status --porcelain)" ]; then
  echo "  (with the uncommitted changes of $(git -C "$src" status --porcelain | wc -l) files)"
fi

mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=1777,size=512m shm "$root/dev/shm"

stage() { # NAME COMMAND: a stage that later ones need
  echo "== $1: $2"
  local start status=0
  start=$(now)
  in_root "$2" >"$logs/$1.log" 2>&1 </dev/null || status=$?
  [ "$status" -eq 0 ] || fatal "$1" "$start" "$status"
  record "$1" "$start" 0
}
stage install scripts/install-deps.sh
# shellcheck disable=SC2016 # dpkg-query's own field syntax
[ -f "$root/$MARKER" ] ||
  printf 'Debian %s, Qt %s, firebird4.0-server-core %s, made %s\n' "$SUITE" \
    "$(chroot "$root" dpkg-query -W -f='${Version}' qt6-base-dev)" \
    "$(chroot "$root" dpkg-query -W -f='${Version}' firebird4.0-server-core)" \
    "$(date -u +%FT%TZ)" >"$root/$MARKER"
stage build scripts/build.sh

echo "== suite: scripts/test.sh"
start=$(now)
status=0
in_root scripts/test.sh >"$logs/suite.log" 2>&1 </dev/null || status=$?
record suite "$start" "$status"
grep -E '^[0-9]+% tests passed|tests failed out of' "$logs/suite.log" || true
sed -n '/^The following tests FAILED:/,$p' "$logs/suite.log" | grep -E '^\s+[0-9]+ - ' || true

# The demo as scripts/run.sh starts it for a new user (no display: a virtual X server): it has
# connected when it has saved the login history of the two demo databases.
echo "== demo: scripts/run.sh (until it has connected, at most ${DEMO_WAIT}s)"
demo=$root/root/.local/share/kestrel-demo
rm -rf --one-file-system "$demo" "$root/root/.config"
start=$(now)
# setsid makes the program, with xvfb-run and Xvfb, a process group of its own (chroot and env
# exec: $! is its leader).
setsid chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 TERM=dumb /bin/bash -c "cd $TREE && exec scripts/run.sh" \
  >"$logs/demo.log" 2>&1 </dev/null &
demo_pid=$!
connected=
for _ in $(seq 1 $((DEMO_WAIT * 10))); do
  if grep -rqs 'Kestrel\\\\Logins' "$demo/config"; then
    connected=yes
    break
  fi
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
status=0
if [ -n "$connected" ]; then
  took=$(seconds "$start" "$(now)")
  # Still there a moment later: it did not fall over after connecting.
  sleep 2
  kill -0 "$demo_pid" 2>/dev/null || { echo "the demo ended after connecting" >>"$logs/demo.log"; status=1; }
  for f in "$demo/security.fdb" "$demo/shop.fdb"; do
    grep -rqsF "\"name\": \"${f#"$root"}\"" "$demo/config" ||
      { echo "no history entry ${f#"$root"}" >>"$logs/demo.log"; status=1; }
  done
  [ "$status" -ne 0 ] || echo "   connected by itself after ${took}s (the build already made)"
else
  echo "the demo did not connect by itself within ${DEMO_WAIT}s" >>"$logs/demo.log"
  status=1
fi
{ # without the shell's note that the job was killed
  kill -KILL -- "-$demo_pid" || true
  wait "$demo_pid" || true
} 2>/dev/null
end_root_processes
record demo "$start" "$status"
[ "$status" -eq 0 ] || tail -n 20 "$logs/demo.log" >&2

end_root_processes
unmount_all
report
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
echo "Kestrel builds, passes its suite and opens its demo on Debian 13"
