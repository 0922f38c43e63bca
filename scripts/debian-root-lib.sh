# shellcheck shell=bash disable=SC2154 # $root is set by the script that sources this
# Shell functions of the scripts that make a Debian root folder with debootstrap
# (firebird4-root.sh, debian13-check.sh); sourced, not run. They act on the folder in $root.

# The mount points at or below $root, deepest first.
mounts_below_root() {
  awk -v root="$root" '{ m = $5; gsub(/\\040/, " ", m); if (m == root || index(m, root "/") == 1) print m }' \
    /proc/self/mountinfo | sort -r
}

# Unmounts everything below $root (lazily where a plain unmount fails).
unmount_all() {
  local m
  while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "could not unmount $m" >&2
  done < <(mounts_below_root)
}

# Installs debootstrap when it is missing (as root).
install_debootstrap() {
  if ! command -v debootstrap >/dev/null; then
    echo "Installing: debootstrap"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
  fi
}

# What a fresh root needs besides its packages: the device nodes programs open (debootstrap
# makes these; a missing one is made here, never a bind mount of this machine's /dev), name
# resolution for apt, localhost, and a policy-rc.d that keeps the packages' scripts from starting
# any service (a Firebird server's would listen on this machine's port 3050 and outlive the run).
prepare_root() {
  local name major minor mode
  while read -r name major minor mode; do
    if [ ! -c "$root/dev/$name" ]; then
      rm -f "$root/dev/$name"
      mknod -m "$mode" "$root/dev/$name" c "$major" "$minor"
    fi
  done <<'NODES'
null 1 3 666
zero 1 5 666
full 1 7 666
random 1 8 666
urandom 1 9 666
tty 5 0 666
NODES
  [ -e "$root/dev/fd" ] || ln -s /proc/self/fd "$root/dev/fd"
  mkdir -p "$root/dev/shm" "$root/dev/pts"
  chmod 1777 "$root/dev/shm"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  cp -L /etc/hosts "$root/etc/hosts"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
}

# Installs the packages named in the arguments inside $root with its own apt (update, install,
# then the package lists and caches removed), as root. Its status is the first failing step's,
# so that a failed install is told as one; the output is apt's, for the caller's log.
install_in_root() {
  # shellcheck disable=SC2016 # the root's shell expands them
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    sh -ec 'apt-get update
      apt-get install -y --no-install-recommends "$@"
      apt-get clean
      rm -rf /var/lib/apt/lists/* /var/cache/apt/*.bin' install_in_root "$@"
}
