#!/usr/bin/env bash
# The package install inside a Debian root folder (install_in_root of scripts/debian-root-lib.sh,
# which scripts/firebird4-root.sh runs) fails when apt fails, so that the script tells the
# failure and its reason instead of going on to a root without the server.
#
# The root is a small one made here from this machine's own apt-get, sh, env and rm with their
# libraries and no package sources: apt-get update succeeds and the install really fails, as a
# root whose mirror lacks the packages would ("Unable to locate package"), without debootstrap
# or the network. Needs root (chroot).
#   check-root-install.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "check-root-install.sh: needs root (chroot)" >&2
  exit 1
fi
root=$(mktemp -d)
trap 'rm -rf --one-file-system "$root"' EXIT

# A program and the libraries it loads, at their own paths inside the root.
copy() {
  local file lib
  for file in "$@"; do
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
    for lib in $(ldd "$file" | grep -o '/[^ ]*'); do
      mkdir -p "$root$(dirname "$lib")"
      [ -e "$root$lib" ] || cp -L "$lib" "$root$lib"
    done
  done
}
copy /bin/sh /usr/bin/env /bin/rm /usr/bin/apt-get
mkdir -p "$root"/etc/apt/sources.list.d "$root"/etc/apt/apt.conf.d "$root"/etc/apt/preferences.d \
  "$root"/var/lib/dpkg "$root"/var/lib/apt/lists/partial "$root"/var/cache/apt/archives/partial \
  "$root"/var/log/apt "$root"/usr/share/dpkg "$root"/tmp
touch "$root"/var/lib/dpkg/status
cp /usr/share/dpkg/cputable /usr/share/dpkg/tupletable /usr/share/dpkg/ostable "$root"/usr/share/dpkg/

# shellcheck source=scripts/debian-root-lib.sh
source "$source_dir/scripts/debian-root-lib.sh"
status=0
log=$(install_in_root firebird4.0-server 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: the install of a package apt cannot find gave status 0; apt said:" >&2
  echo "$log" >&2
  exit 1
fi
if ! grep -q "Unable to locate package firebird4.0-server" <<<"$log"; then
  echo "FAIL: status $status, but apt's reason is not in the output:" >&2
  echo "$log" >&2
  exit 1
fi
# Each step still runs when none fails: nothing to install gives 0, the lists removed.
touch "$root"/var/lib/apt/lists/stale
if ! log=$(install_in_root 2>&1) || [ -e "$root"/var/lib/apt/lists/stale ]; then
  echo "FAIL: an install of nothing failed or left the package lists:" >&2
  echo "$log" >&2
  exit 1
fi
echo "install_in_root: a failed install gave status $status with apt's reason; an empty one 0"
