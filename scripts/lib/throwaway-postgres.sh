# shellcheck shell=bash
# A throw-away PostgreSQL cluster on 127.0.0.1 for tests, benchmarks and the local cluster:
# made with initdb in a folder of the caller's, on a free port, TCP only, trusted loopback
# logins for the user "quelvar". As root it runs as the unprivileged user "nobody" (PostgreSQL
# refuses to run as root). Source this file, then:
#
#   pg_start FOLDER [SETTING=VALUE ...]   sets PG_URI (database "quelvar"), PG_BASE_URI (no database), PG_PORT;
#                                         settings given override the defaults (fsync=off)
#   pg_kill9                              kill -9 the server and its processes, as a crash would
#   pg_restart                            start it again on the same folder and port
#   pg_stop                               stop it (safe to call twice; call it from an EXIT trap)
#
# PG_BIN overrides the folder of initdb and pg_ctl (default: the newest /usr/lib/postgresql/*/bin).

PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
PG_DATA=""
PG_PORT=""
PG_URI=""
PG_BASE_URI=""
_pg_settings=()

_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

# A port free now, below the kernel's range for port 0 (32768 and up), so that the servers the
# tests start on port 0 meanwhile do not take it before its user binds it.
_pg_free_port() {
  python3 - <<'PY'
import random, socket
while True:
    port = random.randrange(20000, 32000)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
PY
}

_pg_launch() {
  local opts="-c listen_addresses=127.0.0.1 -p $PG_PORT -c unix_socket_directories=''"
  local s
  for s in "${_pg_settings[@]}"; do opts+=" -c $s"; done
  _pg_as_owner "$PG_BIN/pg_ctl" start -w -t 60 -D "$PG_DATA" -l "$PG_DATA/server.log" -o "$opts" >/dev/null
}

pg_start() {
  local folder=$1
  shift
  # Without fsync a commit is still in the kernel's hands when the server is killed: only a
  # crash of the machine loses it, which a throw-away cluster does not care about. (An
  # asynchronous commit would lose the last views to a kill -9.)
  _pg_settings=(fsync=off full_page_writes=off "$@")
  [ -x "$PG_BIN/initdb" ] || { echo "PostgreSQL is not installed (no initdb under /usr/lib/postgresql)" >&2; return 1; }
  mkdir -p "$folder"
  PG_DATA=$folder/pgdata
  mkdir -p "$PG_DATA"
  if [ "$(id -u)" -eq 0 ]; then
    # nobody must reach its data folder through the caller's (private) folder.
    chmod 711 "$folder"
    chown nobody "$PG_DATA"
  fi
  chmod 700 "$PG_DATA"
  _pg_as_owner "$PG_BIN/initdb" -D "$PG_DATA" -U quelvar --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
    >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; return 1; }
  local try
  for try in 1 2 3; do
    PG_PORT=$(_pg_free_port)
    if _pg_launch; then
      PG_BASE_URI="postgresql://quelvar@127.0.0.1:$PG_PORT"
      PG_URI="$PG_BASE_URI/quelvar"
      "$PG_BIN/createdb" -h 127.0.0.1 -p "$PG_PORT" -U quelvar quelvar || return 1
      return 0
    fi
  done
  echo "PostgreSQL did not start; its log:" >&2
  cat "$PG_DATA/server.log" >&2 || true
  return 1
}

pg_kill9() {
  [ -n "$PG_DATA" ] && [ -f "$PG_DATA/postmaster.pid" ] || return 0
  local pid
  pid=$(head -n 1 "$PG_DATA/postmaster.pid")
  local children
  children=$(ps -o pid= --ppid "$pid" || true)
  # shellcheck disable=SC2086
  kill -9 "$pid" $children 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}

pg_restart() {
  local i
  # Until the last killed process is gone the old shared memory counts as in use.
  for i in $(seq 1 100); do
    _pg_launch 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$PG_DATA/server.log" >&2 || true
  return 1
}

pg_stop() {
  [ -n "$PG_DATA" ] && [ -d "$PG_DATA" ] || return 0
  _pg_as_owner "$PG_BIN/pg_ctl" stop -m immediate -w -D "$PG_DATA" >/dev/null 2>&1 || pg_kill9
  PG_DATA=""
}
