#!/usr/bin/env bash
# Builds the Debian package of Kestrel in ./build-package (Release, Debian's hardening build
# flags, prefix /usr, without the tests), checks it with lintian (its errors fail the script,
# its warnings are printed) and prints the package's path.
#
#   scripts/package.sh
# Then, on a Debian 12 machine:  apt-get install ./kestrel_*.deb && kestrel --version
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

dir=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTREL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/kestrel_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/kestrel_*.deb)

echo "lintian $deb:"
lintian --fail-on error "$deb" || { echo "lintian found errors in $deb" >&2; exit 1; }
echo "$(pwd)/$deb"
