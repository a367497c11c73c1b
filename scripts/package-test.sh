#!/usr/bin/env bash
# Builds the Debian package in BUILD_DIR (configured and built already), installs it with
# apt-get like a user would, checks what it put on the system, and starts the installed program
# under Xvfb beside the installed vendor server to show that it runs. The package is removed
# again at the end unless KEEP_PACKAGE=1.
#
#   scripts/package-test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "${1:?usage: scripts/package-test.sh BUILD_DIR}")
seconds=${RUN_SECONDS:-8}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

fail() { echo "package-test: $*" >&2; exit 1; }

echo "== building the package in $build"
# The package manager owns /usr/bin: the packaged program never replaces its own file, and
# 更新程序 opens the vendor site instead. BUILD_DIR keeps this setting afterwards.
cmake -DQUELVAR_SELF_UPDATE=OFF "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/quelvar_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quelvar_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no quelvar_*.deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
dpkg-deb --contents "$deb" | awk '{print $6}'

echo "== installing $deb"
# A path with a slash makes apt-get take the file and fetch its Depends from the archive.
$SUDO apt-get install -y --reinstall "$deb"
cleanup() {
  if [ "${KEEP_PACKAGE:-0}" != 1 ]; then $SUDO apt-get remove -y -qq quelvar >/dev/null || true; fi
}
trap cleanup EXIT

for f in /usr/bin/quelvar /usr/bin/quelvar-server; do
  [ -x "$f" ] || fail "$f is not installed"
done
[ -f /usr/share/applications/quelvar.desktop ] || fail "no desktop entry"
for size in 16 32 48 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/quelvar.png" ] || fail "no ${size}px icon"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/quelvar.desktop
fi
# Installed binaries carry no path into the build tree.
if readelf -d /usr/bin/quelvar | grep -Eq 'RPATH|RUNPATH'; then fail "the installed program keeps a build RPATH"; fi
ldd /usr/bin/quelvar | grep -q 'not found' && fail "the installed program misses libraries: $(ldd /usr/bin/quelvar | grep 'not found')"

work=$(mktemp -d)
server_pid=""
stop_all() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  cleanup
}
trap stop_all EXIT

echo "== starting the installed vendor server"
# The program's settings, as built, point at this server on loopback.
if (exec 3<>/dev/tcp/127.0.0.1/8660) 2>/dev/null; then
  fail "something already listens on 127.0.0.1:8660; stop it so that the installed server can start"
fi
XDG_DATA_HOME="$work/data" /usr/bin/quelvar-server --demo-size small >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 300); do
  grep -q "listening" "$work/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "the server ended at start"; }
  sleep 0.1
done
grep -q "listening" "$work/server.log" || { cat "$work/server.log"; fail "the server did not start listening"; }
cat "$work/server.log"

echo "== starting the installed program under Xvfb for $seconds s"
export RUN_SECONDS="$seconds" WORK="$work"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  cd "$WORK"
  /usr/bin/quelvar >"$WORK/quelvar.log" 2>&1 &
  pid=$!
  sleep "$RUN_SECONDS"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "package-test: the program ended by itself with status $?" >&2
    cat "$WORK/quelvar.log" >&2; exit 1
  fi
  # The main window is up: a top-level window of class quelvar.
  windows=$(xwininfo -root -tree 2>/dev/null | grep "(\"quelvar\"" || true)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  [ -n "$windows" ] || { echo "package-test: the program shows no window" >&2; cat "$WORK/quelvar.log" >&2; exit 1; }
  echo "$windows"
  # The title is the status line: back to the program name once the categories came from the
  # server its settings name, as built.
  echo "$windows" | grep -q "\"Quelvar网购助手\"" || {
    echo "package-test: the window never got its categories from the server" >&2; exit 1; }
'
echo "== the installed program ran for $seconds s, showed its window and loaded its categories from the installed server"
