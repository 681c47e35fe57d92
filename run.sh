#!/usr/bin/env bash
# Builds and starts ルミカ. With an album name, the program works on that album only.
#   ./run.sh [album name]
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
ensure_packages "${RUN_PACKAGES[@]}"
build build -DRUMIKA_TESTS=OFF -DRUMIKA_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "ルミカ needs a graphical display, and none is set (DISPLAY is empty)." >&2
  echo "To run it without a desktop, start a virtual one first:" >&2
  echo "  Xvfb :99 -screen 0 1280x1024x24 & DISPLAY=:99 ./run.sh" >&2
  exit 1
fi
exec build/rumika/rumika "$@"
