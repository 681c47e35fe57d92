#!/usr/bin/env bash
# Builds the Debian package of ルミカ, build-package/rumika_<version>_<arch>.deb,
# and checks it with lintian (the script fails on any lintian error).
#   scripts/package.sh           build and check the package
#   scripts/package.sh --check   the same, then install it on this machine (root),
#                                start the installed program on a virtual X
#                                display and on a headless Wayland compositor,
#                                and purge it again: every file it brought goes
# The package holds exactly what `cmake --install` puts under /usr; its library
# dependencies are worked out by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
check=""
if [ "${1:-}" = "--check" ]; then check=1; fi
ensure_packages "${RUN_PACKAGES[@]}" dpkg-dev file lintian
if [ -n "$check" ]; then ensure_packages xvfb xdotool weston; fi

# Files and folders as a package holds them (644 and 755), whatever the caller's mask.
umask 022
# Debian's own compiler and linker flags, with every hardening they offer.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
build build-package -DRUMIKA_TESTS=OFF -DRUMIKA_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
rm -f build-package/rumika_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls "$PWD"/build-package/rumika_*.deb)

echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
echo "lintian:"
lintian --fail-on error "$deb"
echo "lintian found no errors."
[ -n "$check" ] || exit 0

# --- The package on this machine -------------------------------------------
if dpkg-query -W -f='${Status}' rumika 2>/dev/null | grep -q 'install ok installed'; then
  echo "rumika is installed here already; --check installs and purges its own copy only." >&2
  exit 1
fi
work=$(mktemp -d /tmp/rumika-package-check.XXXXXX)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq rumika >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Every path outside the package managers' own records and caches.
paths() {
  find /usr /etc /opt /var/lib /var/cache \( -path /var/lib/dpkg -o -path /var/lib/apt \
    -o -path /var/cache/apt -o -path /var/cache/man -o -path /var/cache/debconf \
    -o -path /var/lib/ucf \) -prune -o -print 2>/dev/null | sort
}

# What `cmake --install` puts under /usr, to compare with what the package brings.
DESTDIR="$work/root" cmake --install build-package >/dev/null
(cd "$work/root" && find . -mindepth 1 | sed 's|^\.||' | sort) >"$work/cmake-install"

paths >"$work/before"
# Without the recommended packages, so that the purge leaves the machine as it was.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt-get install"; exit 1; }
paths >"$work/installed"
comm -13 "$work/before" "$work/installed" >"$work/brought"
comm -13 "$work/before" "$work/cmake-install" | diff - "$work/brought" >/dev/null \
  || fail "the package installs other files than cmake --install: $(comm -3 "$work/cmake-install" "$work/brought" | tr '\n' ' ')"
echo "installed: $(wc -l <"$work/brought") new paths"

# The installed program, started from the PATH as the menu entry starts it. It
# must stay up with its window shown, and end by its own exit on SIGTERM.
run_program() { # platform, then the environment to add
  local platform=$1; shift
  local home="$work/home-$platform"
  mkdir -p "$home"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM="$platform" "$@" \
    rumika >"$work/$platform.log" 2>&1 &
  local pid=$!
  sleep 5
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$work/$platform.log"
    fail "the program ended by itself on $platform"
    return
  fi
  "$platform"_window || fail "no window of the program on $platform"
  kill -TERM "$pid"
  local code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after SIGTERM on $platform"
  echo "$platform: up after 5 s, window shown, exit code $code after SIGTERM"
}
# The window, by its title on X11; on Wayland, by the application id the
# compositor's protocol log shows the program giving its window.
xcb_window() { DISPLAY=$display xdotool search --name 'ルミカ' >/dev/null; }
wayland_window() { grep -q 'set_app_id("io.github.rumika.Rumika")' "$work/weston.log"; }

display=""
for n in $(seq 121 150); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
run_program xcb DISPLAY="$display"

mkdir -m 700 "$work/wayland"
XDG_RUNTIME_DIR="$work/wayland" weston --backend=headless-backend.so --socket=wayland-check \
  --idle-time=0 --no-config --log="$work/weston.log" --logger-scopes=log,proto >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/wayland/wayland-check" ] && break; sleep 0.1; done
run_program wayland WAYLAND_DISPLAY="$work/wayland/wayland-check"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq rumika >"$work/apt.log" 2>&1 || fail "apt-get purge"
paths >"$work/after"
diff "$work/before" "$work/after" || fail "the purge left the files above"
dpkg-query -W rumika >/dev/null 2>&1 && fail "dpkg still knows the package"
[ $failed -eq 0 ] && echo "installed, started and purged: nothing of the package is left."
exit $failed
