#!/usr/bin/env bash
# Makes the photo set the benchmark runs on, in a folder outside the repository:
#   scripts/make-photo-set.sh [FOLDER]        (default /tmp/rumika-photos)
#
#   photo-01.jpg … photo-30.jpg  6000 × 4000 camera-like JPEGs, about 8 MB each:
#                                smooth colour fields, sharp shapes and sensor
#                                noise; each has its own EXIF date taken
#                                (DateTimeOriginal), and every fifth one is stored
#                                on its side with EXIF orientation 6, as a camera
#                                held upright writes it.
#   large.png   4000 × 3000      large.gif   2000 × 1500
#   large.bmp   4000 × 3000      icon.ico    256, 48 and 16 pixels square
#
# Every picture comes from a fixed seed, so two runs make the same pictures.
# Files that already exist are kept, so a second run only fills gaps. Needs
# ImageMagick and the exiv2 command (Debian packages imagemagick and exiv2).
set -euo pipefail

folder=${1:-/tmp/rumika-photos}
mkdir -p "$folder"

. "$(dirname "$0")/common.sh"
ensure_packages imagemagick exiv2

# ImageMagick's threads take rows in whatever order they come, which changes
# where the noise lands; one thread per picture keeps the set reproducible, and
# the pictures are made side by side instead.
export MAGICK_THREAD_LIMIT=1

# photo N: seeded plasma enlarged into soft colour fields, a few hard-edged
# shapes (the seed places them), then sensor noise and a camera's JPEG settings.
make_photo() {
  local n=$1 folder=$2
  local file
  file=$(printf '%s/photo-%02d.jpg' "$folder" "$n")
  [ -e "$file" ] && return 0
  local tmp="$file.part.jpg"
  local shapes
  shapes=$(photo_shapes "$n" 6000 4000 200 700)
  convert -seed "$n" -size 1500x1000 plasma:fractal -blur 0x2 -resize '6000x4000!' \
    -draw "$shapes" \
    -seed "$n" -attenuate 0.5 +noise Gaussian \
    -quality 92 -sampling-factor 2x2 "$tmp"

  # Distinct dates taken: one photo every day and a bit, from spring 2024 on.
  local taken
  taken=$(date -u -d "@$((1712000000 + n * 90061))" '+%Y:%m:%d %H:%M:%S')
  local orientation=1
  [ $((n % 5)) -eq 0 ] && orientation=6
  exiv2 -M"set Exif.Image.Make Ascii Rumika Bench" \
        -M"set Exif.Image.Model Ascii Photo Set" \
        -M"set Exif.Image.Orientation Short $orientation" \
        -M"set Exif.Photo.DateTimeOriginal Ascii $taken" \
        -M"set Exif.Image.DateTime Ascii $taken" \
        modify "$tmp"
  mv "$tmp" "$file"
  echo "$file"
}
export -f make_photo photo_shapes

seq 1 30 | xargs -P "$(nproc)" -I{} bash -c 'make_photo "$@"' _ {} "$folder"

# The other formats the program reads.
make_other() {
  local file=$1; shift
  [ -e "$file" ] && return 0
  convert "$@" "$file.part.${file##*.}"
  mv "$file.part.${file##*.}" "$file"
  echo "$file"
}
make_other "$folder/large.png" -seed 101 -size 1000x750 plasma:fractal -resize '4000x3000!' \
  -seed 101 -attenuate 0.3 +noise Gaussian -depth 8
make_other "$folder/large.gif" -seed 102 -size 500x375 plasma:fractal -resize '2000x1500!' -colors 256
make_other "$folder/large.bmp" -seed 103 -size 1000x750 plasma:fractal -resize '4000x3000!' -type TrueColor
make_other "$folder/icon.ico" -seed 104 -size 256x256 plasma:fractal -depth 8 -define icon:auto-resize=256,48,16

echo "photo set ready in $folder"
