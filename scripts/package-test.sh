#!/usr/bin/env bash
# Builds the Debian package in BUILD_DIR (configured and built already), installs it with
# apt-get like a user would, checks what it put on the system, and starts the installed program
# under Xvfb to show that it runs and reaches the installed vendor server, which its first
# connection starts through the server's socket units. No service manager runs here, so the
# script does what the user's one would: systemd-socket-activate listens on the installed socket
# units' addresses, with their names, and starts the installed service's ExecStart on the first
# connection. The package is removed again at the end unless KEEP_PACKAGE=1.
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
# 更新程序 opens the vendor site instead. BUILD_DIR gets its own setting back at the end, so that
# run.sh's program there still updates itself.
self_update=$(sed -n 's/^QUELVAR_SELF_UPDATE:BOOL=//p' "$build/CMakeCache.txt")
restore_setting() { cmake -DQUELVAR_SELF_UPDATE="${self_update:-ON}" "$build" >/dev/null || true; }
trap restore_setting EXIT
cmake -DQUELVAR_SELF_UPDATE=OFF "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/quelvar_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quelvar_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no quelvar_*.deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
dpkg-deb --contents "$deb" | awk '{print $6, $7, $8}'
# Continuation lines of the description are " text" (" ." for an empty one), never " ;...".
if dpkg-deb --field "$deb" Description | tail -n +2 | grep -q '^ ;'; then
  dpkg-deb --field "$deb" Description
  fail "the description's continuation lines start with ';'"
fi

echo "== installing $deb"
# A path with a slash makes apt-get take the file and fetch its Depends from the archive.
$SUDO apt-get install -y --reinstall "$deb"
cleanup() {
  if [ "${KEEP_PACKAGE:-0}" != 1 ]; then $SUDO apt-get remove -y -qq quelvar >/dev/null || true; fi
  restore_setting
}
trap cleanup EXIT

for f in /usr/bin/quelvar /usr/bin/quelvar-server; do
  [ -x "$f" ] || fail "$f is not installed"
done
[ -f /usr/share/applications/quelvar.desktop ] || fail "no desktop entry"
units=/usr/lib/systemd/user
sockets=()
for name in primary backup paipai media; do
  [ -f "$units/quelvar-server-$name.socket" ] || fail "no socket unit quelvar-server-$name.socket"
  [ "$(readlink "$units/sockets.target.wants/quelvar-server-$name.socket")" = "../quelvar-server-$name.socket" ] ||
    fail "quelvar-server-$name.socket is not enabled for every user (sockets.target.wants)"
  sockets+=("$units/quelvar-server-$name.socket")
done
[ -f "$units/quelvar-server.service" ] || fail "no service unit quelvar-server.service"
for size in 16 32 48 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/quelvar.png" ] || fail "no ${size}px icon"
  [ -f "/usr/share/icons/hicolor/${size}x${size}@2/apps/quelvar.png" ] || fail "no ${size}px icon at twice the pixels"
  ! cmp -s "/usr/share/icons/hicolor/${size}x${size}/apps/quelvar.png" "/usr/share/icons/hicolor/${size}x${size}@2/apps/quelvar.png" ||
    fail "the ${size}px icon at twice the pixels is the normal one"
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

echo "== checking the installed units"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify --man=no "$units/quelvar-server.service" "${sockets[@]}"

echo "== no service manager runs here: its socket activation of the installed units, by systemd-socket-activate"
# The program's settings, as built, point at these addresses on loopback.
listen=()
names=()
for unit in "${sockets[@]}"; do
  address=$(sed -n 's/^ListenStream=//p' "$unit")
  if (exec 3<>"/dev/tcp/${address%:*}/${address##*:}") 2>/dev/null; then
    fail "something already listens on $address; stop it so that the installed units' sockets can listen"
  fi
  listen+=(-l "$address")
  names+=("$(sed -n 's/^FileDescriptorName=//p' "$unit")")
done
read -r -a exec_start <<<"$(sed -n 's/^ExecStart=//p' "$units/quelvar-server.service")"
fdnames=$(IFS=:; echo "${names[*]}")
# The service gets the environment a user manager gives (here only HOME, a scratch one).
mkdir "$work/home"
systemd-socket-activate "${listen[@]}" --fdname="$fdnames" -E HOME="$work/home" -- "${exec_start[@]}" \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  [ "$(grep -c '^Listening on' "$work/server.log")" -eq 4 ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "systemd-socket-activate ended at start"; }
  sleep 0.1
done
cat "$work/server.log"
[ "$(grep -c '^Listening on' "$work/server.log")" -eq 4 ] || fail "the installed units' sockets do not all listen"
! grep -q "listening" "$work/server.out" || fail "the server started before any connection"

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
  # The main window is up: a top-level window of class quelvar. xwininfo prints titles in the
  # character set of the locale, which is ASCII where none is set: UTF-8 for it.
  windows=$(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep "(\"quelvar\"" || true)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  [ -n "$windows" ] || { echo "package-test: the program shows no window" >&2; cat "$WORK/quelvar.log" >&2; exit 1; }
  echo "$windows"
  # The title is the status line: back to the program name once the categories came from the
  # server its settings name, as built.
  echo "$windows" | grep -q "\"Quelvar网购助手\"" || {
    echo "package-test: the window never got its categories from the server" >&2; exit 1; }
'
grep -q "quelvar-server listening" "$work/server.out" || { cat "$work/server.log"; fail "the program's connection did not start the server"; }
grep -q "serving the sockets passed by the service manager: backup media paipai primary" "$work/server.log" ||
  { cat "$work/server.log"; fail "the server did not take the passed sockets"; }
grep -E " primary GET /taobao/(version|tb_itemcats)\.php" "$work/server.log" | head -n 3
[ -f "$work/home/.local/share/quelvar-server/catalogue.sqlite" ] || fail "the activated server made no catalogue in the user's data folder"
echo "== the installed program ran for $seconds s, started the installed server through its socket units' first connection, showed its window and loaded its categories from that server"
