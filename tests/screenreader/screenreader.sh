#!/bin/sh
# screenreader.sh PROGRAM SCRIPT: runs SCRIPT on a private D-Bus session, where
# it starts the accessibility bus and the program. Exit 77 is a skip.
program=$1
script=$2
if [ -z "${RUMIKA_TEST_DISPLAY:-}" ]; then
  echo "skip: no X display; ./test.sh starts Xvfb and sets RUMIKA_TEST_DISPLAY"
  exit 77
fi
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skip: $tool is missing, so no accessibility bus can start (./test.sh installs it)"
    exit 77
  fi
done
# What reads and drives the program must be there: a missing one is a failure.
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed (./test.sh installs it)"; exit 1; }
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "pyatspi is not installed for /usr/bin/python3 (./test.sh installs python3-pyatspi)"
  exit 1
fi
exec dbus-run-session -- /usr/bin/python3 "$script" "$program"
