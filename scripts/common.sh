# Shared by run.sh and test.sh: installs what the program needs from Debian's
# packages and builds it with CMake.

RUN_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n libexiv2-dev libjpeg-dev libpng-dev libcups2-dev
  libfontconfig-dev
  libheif-dev qt6-image-formats-plugins
  fonts-ipafont-gothic
  qt6-wayland fcitx5-frontend-qt6 librsvg2-bin
)
TEST_PACKAGES=(
  xvfb xauth x11-apps xdotool imagemagick poppler-utils libheif-examples webp
  cups cups-client printer-driver-cups-pdf
  chromium clang-format strace
  weston appstream desktop-file-utils
  dbus at-spi2-core python3-pyatspi
)

# Installs the packages that are missing; apt's lists are refreshed only when
# something has to be installed.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  # A compiler cache, where one is installed, makes a second build folder of
  # the same sources (the sanitized one, another checkout) cheap.
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

# photo_shapes N WIDTH HEIGHT SIZE SPREAD: the ImageMagick -draw text of the
# benchmark photos' hard-edged shapes, six circles and six rectangles that the
# photo's number N places on a WIDTH x HEIGHT picture, SIZE to SIZE + SPREAD
# pixels across.
photo_shapes() {
  local n=$1 width=$2 height=$3 size=$4 spread=$5
  local shapes="" r=$((n * 7919 + 17)) i
  for i in 1 2 3 4 5 6; do
    r=$(((r * 1103515245 + 12345) % 2147483648))
    local x=$((r % width)) y=$(((r / width) % height)) d=$((size + (r / 7) % spread))
    local grey=$((40 + (r / 13) % 180))
    shapes+="fill rgb($grey,$(((grey * 3) % 255)),$(((grey * 7) % 255))) circle $x,$y $((x + d)),$y "
    shapes+="fill rgb($(((grey * 5) % 255)),$grey,$(((grey * 11) % 255))) rectangle $((width - 1 - x)),$((height - 1 - y)) $((width - 1 - x + d)),$((height - 1 - y + d / 2)) "
  done
  printf '%s' "$shapes"
}
