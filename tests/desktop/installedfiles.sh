#!/bin/sh
# What the desktop reads of the installed program: the menu entry, what software
# centres show, the icons, the launcher and the package's documents, installed
# from the build into a folder of its own, as a package installs them.
#   installedfiles.sh BUILD_DIR DESKTOP_ID VERSION
# Exits 77 (a skip) where the checkers are not installed.
set -eu
build=$1 id=$2 version=$3

for tool in appstreamcli desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (./test.sh installs appstream and desktop-file-utils)"
    exit 77
  fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The menu entry: valid, with no hint either (the checker says hints and
# warnings but fails on errors only).
entry=$usr/share/applications/$id.desktop
said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$said" ] || fail "desktop-file-validate: $said"
grep -qx 'Exec=rumika' "$entry" || fail "the menu entry does not start rumika"
grep -qx 'Icon=rumika' "$entry" || fail "the menu entry does not name the icon rumika"
# On X11 the desktop finds the entry of a window by the window's class.
grep -qx 'StartupWMClass=rumika' "$entry" || fail "the menu entry does not name the windows' class rumika"

# What software centres show: no error, no warning, alone and in the installed
# tree (where the launchable menu entry must be found).
metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metadata does not launch $id.desktop"
# The newest release, listed first, is the version the build gives the program.
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "newest release is \"$newest\", the program is $version"

# The launcher the metadata and the menu entry name, on the PATH.
[ "$(readlink "$usr/bin/rumika")" = ../lib/rumika/rumika ] || fail "bin/rumika is no link to the program"
[ -x "$usr/lib/rumika/rumika" ] || fail "the program is not installed"
[ -f "$usr/lib/rumika/rumika.htm" ] || fail "the manual is not beside the program"
# The metadata reader in the program's folder of its own libraries, which it
# opens at the first date taken: the program itself does not load Exiv2 at its
# start.
[ -f "$usr/lib/rumika/modules/librumika-metadata.so" ] || fail "the metadata reader is not in lib/rumika/modules"
if command -v readelf >/dev/null; then
  readelf -d "$usr/lib/rumika/modules/librumika-metadata.so" | grep -q 'NEEDED.*libexiv2' \
    || fail "the metadata reader does not link Exiv2"
  ! readelf -d "$usr/lib/rumika/rumika" | grep -q 'NEEDED.*libexiv2' \
    || fail "the program loads Exiv2 at its start"
fi

# The icons: the scalable one and each size as a PNG of just that size (the
# width and height stand in the PNG header at bytes 16 to 23).
[ -f "$usr/share/icons/hicolor/scalable/apps/rumika.svg" ] || fail "no scalable icon"
for size in 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/rumika.png
  if [ ! -f "$png" ]; then fail "no ${size}x${size} icon"; continue; fi
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# The package's own documents: the manual page, the copyright, and the change
# log, whose newest entry is this version.
[ -f "$usr/share/man/man1/rumika.1.gz" ] || fail "no manual page"
[ -f "$usr/share/doc/rumika/copyright" ] || fail "no copyright file"
first=$(gzip -dc "$usr/share/doc/rumika/changelog.gz" | head -n 1)
case "$first" in
  "rumika ($version) "*) ;;
  *) fail "the change log begins \"$first\", the program is $version" ;;
esac

[ $failed -eq 0 ] && echo "PASS: the installed menu entry, metadata, icons and documents"
exit $failed
