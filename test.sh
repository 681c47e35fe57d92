#!/usr/bin/env bash
# Builds ルミカ with its tests and runs every test through CTest.
#   ./test.sh            all tests
#   ./test.sh -R regex   only the tests whose names match (any ctest option)
#   ./test.sh --sanitize the same, built with AddressSanitizer and
#                        UndefinedBehaviorSanitizer (in build-sanitize)
# It installs what the tests use, starts a virtual X display and a headless
# Wayland compositor for the tests that need a real window, and stops what it
# started.
set -euo pipefail
cd "$(dirname "$0")"
# The tests run from the build folder; the clean-up names the scripts from here.
here=$PWD
. scripts/common.sh
ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build_dir=build-tests
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir=build-sanitize
  build "$build_dir" -DRUMIKA_TESTS=ON -DRUMIKA_SANITIZE=ON -DRUMIKA_BENCH=OFF
  # Leaks are reported for the program's own code; the libraries' own caches
  # (fonts, the window system) live until exit by design.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
else
  build "$build_dir" -DRUMIKA_TESTS=ON
fi

started=()
cups_started=""
wayland_dir=""
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$cups_started" ]; then "$here/scripts/cups-test-server.sh" stop >/dev/null 2>&1 || true; fi
  if [ -n "$wayland_dir" ]; then rm -rf "$wayland_dir"; fi
}
trap cleanup EXIT

# A virtual X display for the tests that run under a real window system.
display=""
for n in $(seq 90 120); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
if [ -n "$display" ]; then
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export RUMIKA_TEST_DISPLAY="$display"
fi

# A headless Wayland compositor for the tests that run on Wayland. Its socket
# is given by its full path, since the tests' private homes have runtime folders
# of their own; its log holds the protocol traffic, where a test sees another
# program's window come up.
wayland_dir=$(mktemp -d /tmp/rumika-wayland.XXXXXX)
XDG_RUNTIME_DIR="$wayland_dir" weston --backend=headless-backend.so --socket=wayland-rumika \
  --idle-time=0 --no-config --width=1280 --height=1024 \
  --log="$wayland_dir/weston.log" --logger-scopes=log,proto >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 50); do [ -S "$wayland_dir/wayland-rumika" ] && break; sleep 0.1; done
if [ -S "$wayland_dir/wayland-rumika" ]; then
  export RUMIKA_TEST_WAYLAND="$wayland_dir/wayland-rumika" RUMIKA_TEST_WAYLAND_LOG="$wayland_dir/weston.log"
else
  echo "test.sh: weston could not be started; the Wayland tests will skip. Its log:" >&2
  tail -n 5 "$wayland_dir/weston.log" >&2 || true
fi

# A print server with a PDF queue, for the tests that print for real.
if cups_dir=$(scripts/cups-test-server.sh start); then
  cups_started=1
  export RUMIKA_CUPS_PDF_DIR="$cups_dir" RUMIKA_CUPS_PRINTER=RumikaPDF RUMIKA_CUPS_BROKEN_DEVICE=cups-pdf:/rumika-broken \
    RUMIKA_CUPS_OFF_PRINTER=RumikaOff
else
  echo "test.sh: the print server could not be started; the tests that print to it will skip" >&2
fi

cd "$build_dir"
ctest --output-on-failure --timeout 600 "$@"
