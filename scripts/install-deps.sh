#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrel need; with the
# argument "package", also those that scripts/package.sh needs to make and check the .deb.
# As root it installs what is missing (apt-get update first); otherwise it prints the exact
# apt-get line to run and fails.
#
#   install-deps.sh [package]
set -euo pipefail

packages=(
  build-essential cmake python3
  clang libclang-rt-dev
  qt6-base-dev
  libfbclient2 firebird-dev
  firebird3.0-server firebird3.0-server-core firebird3.0-utils
  xvfb xauth
  desktop-file-utils appstream groff-base
)
case "${1:-}" in
  "") ;;
  package) packages+=(dpkg-dev file lintian) ;;
  *) echo "usage: $0 [package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Kestrel needs these packages. Run, as root:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
