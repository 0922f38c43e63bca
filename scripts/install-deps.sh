#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrel need; with the
# argument "package", also those that scripts/package.sh needs to make and check the .deb.
# As root it installs what is missing (apt-get update first); otherwise it prints the exact
# apt-get line to run and fails.
#
# Firebird is the release's own: 3.0 on Debian 12, 4.0 from Debian 13 on (Debian 13 has no
# Firebird 3 client library, and its Firebird 3 server no firebird.msg). The server-core package
# is the embedded engine the demo opens its databases with.
#
#   install-deps.sh [package]
set -euo pipefail

# The Firebird of this Debian release, from /etc/os-release: 3.0 up to Debian 12 (bookworm),
# 4.0 on Debian 13 (trixie) and later, and on testing and unstable (no VERSION_ID there).
firebird_version() {
  local VERSION_ID='' VERSION_CODENAME=''
  # shellcheck disable=SC1091
  [ ! -r /etc/os-release ] || . /etc/os-release
  case "${VERSION_ID%%.*}" in
    '') case "$VERSION_CODENAME" in
          bullseye | bookworm) echo 3.0 ;;
          *) echo 4.0 ;;
        esac ;;
    *[!0-9]*) echo 4.0 ;;
    *) if [ "${VERSION_ID%%.*}" -le 12 ]; then echo 3.0; else echo 4.0; fi ;;
  esac
}
fb=$(firebird_version)

packages=(
  build-essential cmake python3
  clang libclang-rt-dev clang-format
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libfbclient2 firebird-dev
  "firebird$fb-server" "firebird$fb-server-core" "firebird$fb-utils"
  xvfb xauth
  desktop-file-utils appstream groff-base
  at-spi2-core python3-pyatspi dbus-daemon xdotool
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
