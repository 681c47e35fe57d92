#!/usr/bin/env bash
# Makes the phone photo set the benchmark runs on with --heic, in a folder
# outside the repository:
#   scripts/make-heic-photo-set.sh [FOLDER] [BENCH PROGRAM]
#       (default /tmp/rumika-phone-photos and build-bench/bench/rumika-bench)
#
#   photo-01.heic … photo-30.heic  4032 × 3024 (12 megapixels) as an iPhone
#                                  stores them: HEVC tiles of 512 × 512 in a
#                                  grid, Display P3 with its ICC profile, a
#                                  320 × 240 thumbnail, EXIF with the date
#                                  taken; every fifth one lies on its side,
#                                  turned by the container (irot) and said so
#                                  again by EXIF orientation 6, as a phone held
#                                  upright writes it. About 3.5 MB each.
#
# The pictures are drawn by ImageMagick like the JPEG set's (scripts/
# make-photo-set.sh: soft colour fields, sharp shapes, sensor noise), from a
# fixed seed, then packed by the benchmark program (--pack-heic), with
# libheif's HEVC encoder: neither heif-enc nor ImageMagick of Debian 12 writes
# a grid or a turn in the container. Files that already exist are kept.
set -euo pipefail

folder=${1:-/tmp/rumika-phone-photos}
bench=${2:-build-bench/bench/rumika-bench}
cd "$(dirname "$0")/.."
. scripts/common.sh
ensure_packages imagemagick
if [ ! -x "$bench" ]; then
  echo "make-heic-photo-set: $bench is missing; build the benchmark first (README.md, Benchmark)" >&2
  exit 2
fi
mkdir -p "$folder"
export MAGICK_THREAD_LIMIT=1 BENCH=$bench

make_photo() {
  local n=$1 folder=$2
  local file
  file=$(printf '%s/photo-%02d.heic' "$folder" "$n")
  [ -e "$file" ] && return 0
  local source="$file.part.png"
  local shapes
  shapes=$(photo_shapes "$n" 4032 3024 150 500)
  convert -seed "$n" -size 1008x756 plasma:fractal -blur 0x2 -resize '4032x3024!' \
    -draw "$shapes" -seed "$n" -attenuate 0.5 +noise Gaussian -depth 8 "$source"
  local taken turn=1
  taken=$(date -u -d "@$((1712000000 + n * 90061))" '+%Y:%m:%d %H:%M:%S')
  [ $((n % 5)) -eq 0 ] && turn=6
  QT_QPA_PLATFORM=offscreen "$BENCH" --pack-heic "$source" "$file.part" "$turn" "$taken"
  rm -f "$source"
  mv "$file.part" "$file"
  echo "$file"
}
export -f make_photo photo_shapes

seq 1 30 | xargs -P "$(nproc)" -I{} bash -c 'make_photo "$@"' _ {} "$folder"
echo "phone photo set ready in $folder"
