#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install` and checks what lands there:
# exactly the expected files, the icons at their sizes, the desktop entry and the AppStream
# metadata passing their validators and naming each other, the manual page formatting without
# warnings, and the installed program answering --version on a machine without a display.
#
#   check-install.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1 id=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "$log"
  fail "cmake --install $build --prefix $prefix"
fi

sizes=(16 22 24 32 48 64 128 256)
expected=(
  bin/kestrel
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  share/man/man1/kestrel.1.gz
  share/doc/kestrel/copyright
  share/doc/kestrel/changelog.gz
)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
  fail "the installed files differ from the expected ones (< expected, > installed)"
[ -x "$prefix/bin/kestrel" ] || fail "bin/kestrel is not executable"

# The PNG header: the signature, then the IHDR chunk with width and height.
for s in "${sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png
  got=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(33)
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG"
w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
print(f"{w}x{h} alpha={colour in (4, 6)}")' "$png")
  [ "$got" = "${s}x${s} alpha=True" ] || fail "$png is $got, not ${s}x${s} with alpha"
done

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx "Exec=kestrel" "$desktop" || fail "the desktop entry does not run kestrel"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not name the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

man=$prefix/share/man/man1/kestrel.1.gz
warnings=$(zcat "$man" | groff -man -ww -z 2>&1) || fail "groff failed on $man"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
zcat "$man" | head -n 1 | grep -qF "\"Kestrel $version\"" || fail "the manual page is not for $version"
zcat "$prefix/share/doc/kestrel/changelog.gz" | head -n 1 | grep -qF "kestrel ($version)" ||
  fail "the changelog's latest entry is not $version"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/kestrel" --version 2>&1) ||
  fail "the installed kestrel --version failed: $out"
[ "$out" = "Kestrel $version" ] || fail "the installed kestrel --version said '$out'"
echo "installed and checked under a temporary prefix: ${#expected[@]} files; kestrel --version: $out"
