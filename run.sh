#!/usr/bin/env bash
# Builds and starts ルミカ. With an album name, the program works on that album only.
#   ./run.sh [album name]
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
ensure_packages "${RUN_PACKAGES[@]}"
build build -DRUMIKA_TESTS=OFF -DRUMIKA_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "ルミカ needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
  echo "To run it without a desktop, start a virtual one first:" >&2
  echo "  Xvfb :99 -screen 0 1280x1024x24 & DISPLAY=:99 ./run.sh" >&2
  exit 1
fi
# On a Wayland desktop the program's windows are Wayland windows (Qt would take
# X11 through Xwayland on some desktops), X11 only where Wayland fails; a
# platform chosen by the caller stands.
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ "${XDG_SESSION_TYPE:-}" = wayland ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-wayland;xcb}"
fi
exec build/rumika/rumika "$@"
