#!/usr/bin/env bash
# The server past one machine, on this one: one PostgreSQL (a throw-away cluster), N
# quelvar-server instances on it, and HAProxy in front of their four services, round robin with
# health checks. Links in pages point at the balancer. Everything listens on 127.0.0.1 only.
# Runs until Ctrl-C (or SIGTERM), then stops everything and removes the cluster's folder.
#
#   scripts/run-cluster.sh N [--ports PRIMARY,BACKUP,PAIPAI,MEDIA | --free-ports] [--state FILE]
#                            [--demo small|full] [--sqlite]
#                            [--cpus-per-instance C [--instance-cpus LIST] [--database-cpus LIST]
#                             [--balancer-cpus LIST]] [-- SERVER-OPTION ...]
#
# --sqlite puts the instances on one SQLite file instead (no PostgreSQL), for comparison.
# --cpus-per-instance C gives every instance C cores of its own (taskset), as if each were a
# machine of its own, with its workers and database connections sized to them; the instances
# take the cores of --instance-cpus (a taskset list such as 8-14) C at a time, by default the
# machine's cores not named for PostgreSQL (--database-cpus) or HAProxy (--balancer-cpus,
# whose threads follow its cores). Without it every process may run on any core.
# The balancer takes the program's default ports 8660-8663 unless told otherwise, so the
# program built with its defaults talks to the cluster. --free-ports picks four free ports;
# --state FILE writes the ports and process ids as shell assignments once everything is up
# (scripts/cluster-faults.sh and bench/server/run.sh read it). QUELVAR_SERVER names the server
# binary (default build/server/quelvar-server).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/throwaway-postgres.sh
source "$root/scripts/lib/throwaway-postgres.sh"

usage() { sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 1 ] || usage
count=$1
shift
[[ $count =~ ^[1-9][0-9]?$ ]] || { echo "run-cluster.sh: N must be 1 to 99" >&2; exit 2; }
balancer_ports=(8660 8661 8662 8663)
state=""
demo=full
sqlite=no
extra=()
cpus_per_instance=""
instance_cpus=""
database_cpus=""
balancer_cpus=""
while [ $# -gt 0 ]; do
  case $1 in
    --ports) IFS=, read -r -a balancer_ports <<<"$2"; shift 2 ;;
    --free-ports) balancer_ports=(); shift ;;
    --state) state=$2; shift 2 ;;
    --demo) demo=$2; shift 2 ;;
    --sqlite) sqlite=yes; shift ;;
    --cpus-per-instance) cpus_per_instance=$2; shift 2 ;;
    --instance-cpus) instance_cpus=$2; shift 2 ;;
    --database-cpus) database_cpus=$2; shift 2 ;;
    --balancer-cpus) balancer_cpus=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) usage ;;
  esac
done
server=${QUELVAR_SERVER:-$root/build/server/quelvar-server}
# Debian installs haproxy in /usr/sbin, which is not on an ordinary user's PATH.
PATH=$PATH:/usr/sbin:/sbin
[ -x "$server" ] || { echo "run-cluster.sh: no server binary at $server (build it, or set QUELVAR_SERVER)" >&2; exit 1; }
command -v haproxy >/dev/null || { echo "run-cluster.sh: haproxy is not installed (scripts/install-deps.sh)" >&2; exit 1; }
if [ ${#balancer_ports[@]} -eq 0 ]; then
  for _ in 1 2 3 4; do balancer_ports+=("$(_pg_free_port)"); done
fi
[ ${#balancer_ports[@]} -eq 4 ] || { echo "run-cluster.sh: --ports needs four ports" >&2; exit 2; }

# A taskset list (0-3,8) as one core a line.
expand_cpus() {
  local part a b parts
  IFS=, read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    [[ $part =~ ^([0-9]+)(-([0-9]+))?$ ]] || { echo "run-cluster.sh: not a core list: $1" >&2; exit 2; }
    a=${BASH_REMATCH[1]}
    b=${BASH_REMATCH[3]:-$a}
    seq "$a" "$b"
  done
}
instance_pin=()   # one taskset list per instance
balancer_threads=4
if [ -n "$cpus_per_instance" ]; then
  [[ $cpus_per_instance =~ ^[1-9][0-9]*$ ]] || { echo "run-cluster.sh: --cpus-per-instance needs a number" >&2; exit 2; }
  for list in "$instance_cpus" "$database_cpus" "$balancer_cpus"; do
    [ -z "$list" ] || expand_cpus "$list" >/dev/null
  done
  cores=$(nproc --all)
  taken=$( { [ -z "$database_cpus" ] || expand_cpus "$database_cpus"; [ -z "$balancer_cpus" ] || expand_cpus "$balancer_cpus"; } )
  if [ -n "$instance_cpus" ]; then
    mapfile -t free < <(expand_cpus "$instance_cpus")
  else
    mapfile -t free < <(seq 0 $((cores - 1)) | grep -vxF -f <(echo "${taken:--1}"))
  fi
  [ ${#free[@]} -ge $((count * cpus_per_instance)) ] || {
    echo "run-cluster.sh: $count instances of $cpus_per_instance cores need $((count * cpus_per_instance)) cores, ${#free[@]} are left" >&2
    exit 2
  }
  for i in $(seq 0 $((count - 1))); do
    instance_pin+=("$(printf '%s\n' "${free[@]:$((i * cpus_per_instance)):$cpus_per_instance}" | paste -sd, -)")
  done
  # Sized by measurement (bench/README.md): workers enough to keep the cores busy while others
  # wait for the database, and connections enough for those workers.
  extra=(--threads $((8 * cpus_per_instance)) --database-pool $((4 * cpus_per_instance)) "${extra[@]}")
  if [ -n "$balancer_cpus" ]; then balancer_threads=$(expand_cpus "$balancer_cpus" | wc -l); fi
fi
# The workers each instance has per port (the last --threads given wins, as in the server).
threads=32
for ((k = 0; k < ${#extra[@]}; k++)); do
  case ${extra[$k]} in
    --threads) threads=${extra[$((k + 1))]:-32} ;;
    --threads=*) threads=${extra[$k]#--threads=} ;;
  esac
done
# The command prefix that runs a program on the given cores (taskset executes it, so $! is
# the program's own process), or nothing.
on_cpus() { [ -z "$1" ] || echo "taskset -c $1"; }

work=$(mktemp -d /tmp/quelvar-cluster.XXXXXX)
pids=()
haproxy_pid=""
cleanup() {
  # Everything is stopped, whatever fails on the way.
  set +e
  trap - EXIT INT TERM
  local p
  for p in $haproxy_pid "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in $haproxy_pid "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pg_stop
  if [ -n "$state" ]; then rm -f "$state"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$sqlite" = yes ]; then
  store=(--data "$work/catalogue.sqlite")
else
  # Durable as a real one, with room for every instance's pool beside the tools.
  pg_start "$work" fsync=on full_page_writes=on max_connections=400 shared_buffers=256MB
  echo "PostgreSQL on 127.0.0.1:$PG_PORT ($PG_URI)"
  if [ -n "$cpus_per_instance" ] && [ -n "$database_cpus" ]; then
    # Its backends are forked by the postmaster and take its cores with them.
    postmaster=$(head -n 1 "$PG_DATA/postmaster.pid")
    for p in "$postmaster" $(ps -o pid= --ppid "$postmaster"); do taskset -a -p -c "$database_cpus" "$p" >/dev/null; done
  fi
  store=(--database "$PG_URI")
fi

for i in $(seq 1 "$count"); do
  # Started together: the first one loads the demo into the empty database, the others wait
  # for it and use it.
  # shellcheck disable=SC2046
  $(on_cpus "${instance_pin[$((i - 1))]:-}") "$server" "${store[@]}" --demo-size "$demo" --address 127.0.0.1 \
    --primary-port 0 --backup-port 0 --paipai-port 0 --media-port 0 \
    --public-host 127.0.0.1 --public-media-port "${balancer_ports[3]}" "${extra[@]}" \
    >"$work/instance-$i.out" 2>"$work/instance-$i.log" &
  pids+=($!)
done
declare -A instance_ports
for i in $(seq 1 "$count"); do
  line=""
  for _ in $(seq 1 600); do
    line=$(grep -m1 '^quelvar-server listening' "$work/instance-$i.out" || true)
    [ -n "$line" ] && break
    kill -0 "${pids[$((i - 1))]}" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$line" ] || { echo "instance $i did not start:" >&2; cat "$work/instance-$i.log" >&2; exit 1; }
  for name in primary backup paipai media; do
    instance_ports[$i,$name]=$(sed -E "s/.*$name=([0-9]+).*/\\1/" <<<"$line")
  done
done

# One frontend and one backend per service. A server that fails two checks half a second
# apart is taken out; a request that finds a dead server is sent to another.
cfg=$work/haproxy.cfg
maxconn=$((threads * 3 / 4))
[ "$maxconn" -ge 1 ] || maxconn=1
{
  echo "global"
  echo "  maxconn 4000"
  echo "  nbthread $balancer_threads"
  echo "defaults"
  echo "  mode http"
  echo "  timeout connect 1s"
  echo "  timeout client 30s"
  echo "  timeout server 30s"
  echo "  timeout queue 10s"
  echo "  timeout check 2s"
  echo "  retries 2"
  echo "  option redispatch 1"
  echo "  option http-keep-alive"
  services=(primary backup paipai media)
  checks=("/taobao/version.php" "/taobao/version.php" "/xml?sClassid=0&PageSize=1" "/module/icon/credit/credit_s11.gif")
  for s in 0 1 2 3; do
    name=${services[$s]}
    echo "frontend ${name}_in"
    echo "  bind 127.0.0.1:${balancer_ports[$s]}"
    echo "  default_backend ${name}"
    echo "backend ${name}"
    echo "  balance roundrobin"
    echo "  option httpchk GET ${checks[$s]}"
    echo "  http-check expect status 200"
    # An instance serves each request in hand with one of its worker threads (--threads per
    # port): the balancer sends it fewer at once than that and queues the rest, so that a
    # loaded instance still has a thread for the health check and is not taken out for being busy.
    echo "  default-server check inter 500ms fall 2 rise 2 maxconn $maxconn"
    # A read that met a server dying under it goes to another one; the media service counts
    # views, and a view is never sent twice.
    if [ "$name" != media ]; then echo "  retry-on conn-failure empty-response response-timeout"; fi
    for i in $(seq 1 "$count"); do
      echo "  server i$i 127.0.0.1:${instance_ports[$i,$name]}"
    done
  done
} >"$cfg"
[ -n "$cpus_per_instance" ] || balancer_cpus=""
# shellcheck disable=SC2046
$(on_cpus "$balancer_cpus") haproxy -f "$cfg" -db >"$work/haproxy.log" 2>&1 &
haproxy_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:${balancer_ports[0]}/taobao/version.php" && break
  kill -0 "$haproxy_pid" 2>/dev/null || { cat "$work/haproxy.log" >&2; exit 1; }
  sleep 0.05
done

if [ -n "$state" ]; then
  {
    echo "CLUSTER_DIR=$work"
    echo "PRIMARY_PORT=${balancer_ports[0]} BACKUP_PORT=${balancer_ports[1]} PAIPAI_PORT=${balancer_ports[2]} MEDIA_PORT=${balancer_ports[3]}"
    echo "INSTANCE_PIDS=(${pids[*]})"
    echo "INSTANCE_PRIMARY_PORTS=($(for i in $(seq 1 "$count"); do printf '%s ' "${instance_ports[$i,primary]}"; done))"
    echo "HAPROXY_PID=$haproxy_pid"
    declare -p PG_DATA PG_PORT PG_URI PG_BASE_URI _pg_settings
  } >"$state.tmp"
  mv "$state.tmp" "$state"
fi
echo "cluster of $count instance(s) behind HAProxy: primary ${balancer_ports[0]}, backup ${balancer_ports[1]}," \
     "paipai ${balancer_ports[2]}, media ${balancer_ports[3]} on 127.0.0.1; logs in $work; Ctrl-C stops it"
# Wait for a stop signal; an instance that ends by itself is reported, the others go on.
while true; do
  sleep 1 &
  wait $! || true
done
