# The Debian package, rumika_<version>_<arch>.deb (scripts/package.sh): exactly
# what `cmake --install` puts under /usr. The libraries the program links are
# found by dpkg-shlibdeps; the packages it needs that no link shows are named
# here: Qt's Japanese translation (its standard buttons), the Japanese font the
# windows ask for, the Wayland platform of Qt, Qt's readers of WebP and TIFF
# pictures (plugins, loaded by name), and for the input of Japanese the fcitx5
# module of Qt (the ibus one comes with Qt itself), and the two libraries the
# program opens when it first needs them rather than at its start: libheif
# (HEIC and AVIF pictures) and libcups (printing). The program's own metadata
# reader (lib/rumika/modules/librumika-metadata.so, opened at the first date
# taken; out of the loader's folders, so no ldconfig runs for it) links Exiv2,
# and dpkg-shlibdeps finds that in it. The toolbar opens folders,
# the manual and the home page through xdg-open.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rumika)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Pelimo)
set(CPACK_PACKAGE_CONTACT "Pelimo <rumika@example.jp>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo album maker with a Japanese interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Rumika (ルミカ) makes photo albums of ten pages, each with a title and three
photos, every photo with a title and a comment. The pages are shown side by
side at their real size. Albums are saved by name, printed on A4 paper one
page a sheet, or made into a web page with their photos.

The whole interface is in Japanese.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.jp/pelimo/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-ipafont-gothic, qt6-wayland, qt6-image-formats-plugins, libheif1 (>= 1.15), libcups2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
