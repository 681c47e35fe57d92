#!/usr/bin/env bash
# Runs the picture decoding tests under valgrind's memcheck, which reports every
# decision made on memory nobody wrote: a decoder that leaves pixels unwritten
# shows up as soon as a test looks at them. Too slow for the ordinary test run.
#   scripts/memcheck.sh            the decoding tests of tst_picturefile
#   scripts/memcheck.sh name...    only the named test functions
# It builds tst_picturefile in build-tests and exits non-zero when memcheck
# finds an error or a test fails; the whole report is in build-tests/memcheck.log.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
ensure_packages "${RUN_PACKAGES[@]}" valgrind

build_dir=build-tests
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DRUMIKA_TESTS=ON >/dev/null
fi
cmake --build "$build_dir" --target tst_picturefile -j"$(nproc)"

# Every function that decodes a picture file the tests make: each format, the
# palette pictures, transparency, BMP files of every kind, colour profiles.
functions=("$@")
if [ ${#functions[@]} -eq 0 ]; then
  functions=(everyFormatProbesAndDecodes unreadableFilesAreRefused exifOrientationIsApplied
             transparencyComesOutWhite bmpFilesDecodeAsBrowsersShowThem coloursComeOutInSrgb
             multiImageFilesGiveOnePicture palettePicturesKeepTheirColours)
fi

log=$build_dir/memcheck.log
status=0
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --error-exitcode=99 --track-origins=yes \
  --leak-check=no --suppressions=scripts/memcheck.supp --log-file="$log" \
  "$build_dir/tests/pictures/tst_picturefile" "${functions[@]}" || status=$?
grep -E '^==[0-9]+== ERROR SUMMARY' "$log" | tail -n 1
if [ "$status" -eq 99 ]; then
  echo "memcheck: errors found, see $log" >&2
elif [ "$status" -ne 0 ]; then
  echo "memcheck: the tests failed (exit $status)" >&2
fi
exit "$status"
