#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled vendor server on loopback and opens the
# program's window. The server stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target quelvar quelvar-server

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/quelvar-server"
mkdir -p "$data_dir"
# The server's own default name; a catalogue kept under the name of earlier versions moves there.
if [ -f "$data_dir/catalogue.db" ] && [ ! -e "$data_dir/catalogue.sqlite" ]; then
  mv "$data_dir/catalogue.db" "$data_dir/catalogue.sqlite"
fi
server_args=(--data "$data_dir/catalogue.sqlite")
if [ -x scripts/make-demo-update.sh ]; then
  if bash scripts/make-demo-update.sh build "$data_dir/update" >/dev/null 2>&1; then
    server_args+=(--update-file "$data_dir/update/qvr.exe" --update-sig "$data_dir/update/qvr.exe.sig")
  fi
fi

build/server/quelvar-server "${server_args[@]}" "$@" > "$data_dir/server.out" 2> "$data_dir/server.log" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
  grep -q listening "$data_dir/server.out" 2>/dev/null && break
  if ! kill -0 $server_pid 2>/dev/null; then
    cat "$data_dir/server.log" >&2
    # With the package installed, the user's service manager holds the ports for its copy.
    if grep -q "cannot listen" "$data_dir/server.log"; then
      echo "run.sh: if the installed server's sockets hold the ports:" \
        "systemctl --user stop quelvar-server.service 'quelvar-server-*.socket'" >&2
    fi
    exit 1
  fi
  sleep 0.1
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec_prefix=(xvfb-run -a -s "-screen 0 1280x900x24")
else
  exec_prefix=()
fi
"${exec_prefix[@]}" build/src/app/quelvar
