#!/usr/bin/env bash
# Faults of the cluster of scripts/run-cluster.sh, each bounded in time, on 127.0.0.1 only:
#
#   1. views through every instance at once: the counter's total equals the answers counted;
#   2. kill -9 one instance under load: the balancer takes it out; the answers that were not
#      200 are counted;
#   3. kill -9 PostgreSQL and start it again: every instance left answers from the database
#      again, without a restart of its own.
#
# Prints the figures; fails when a view is lost or counted twice, or an instance does not
# come back.
#
#   scripts/cluster-faults.sh [INSTANCES]     (default 3; QUELVAR_SERVER names the server binary)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/throwaway-postgres.sh
source "$root/scripts/lib/throwaway-postgres.sh"
instances=${1:-3}
command -v wrk >/dev/null || { echo "cluster-faults.sh: wrk is not installed (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
cluster_pid=""
cleanup() {
  set +e
  if [ -n "$cluster_pid" ]; then kill "$cluster_pid" 2>/dev/null; wait "$cluster_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$root/scripts/run-cluster.sh" "$instances" --free-ports --demo small --state "$work/state" >"$work/cluster.log" 2>&1 &
cluster_pid=$!
for _ in $(seq 1 600); do
  [ -f "$work/state" ] && break
  kill -0 "$cluster_pid" 2>/dev/null || { cat "$work/cluster.log" >&2; exit 1; }
  sleep 0.1
done
[ -f "$work/state" ] || { echo "cluster-faults.sh: the cluster did not come up" >&2; cat "$work/cluster.log" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/state"
listing="/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=957"
failed=0

counter_total() {
  curl -s --max-time 5 "http://127.0.0.1:$MEDIA_PORT/counter/" | sed -nE 's/.*<b id="total">([0-9]+)<.*/\1/p'
}

# 1. Views: 16 clients, 200 views each, through the balancer's round robin. The counted
# answers are the 200s the clients received; the counter must have grown by exactly that.
before=$(counter_total)
counted=$(python3 - "$MEDIA_PORT" <<'PY'
import http.client, sys, threading
port = int(sys.argv[1])
ok = [0] * 16
def client(n):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    for _ in range(200):
        try:
            conn.request("GET", "/counter/stat.gif")
            r = conn.getresponse()
            r.read()
            if r.status == 200:
                ok[n] += 1
        except (OSError, http.client.HTTPException):
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
threads = [threading.Thread(target=client, args=(n,)) for n in range(16)]
for t in threads: t.start()
for t in threads: t.join()
print(sum(ok))
PY
)
after=$(counter_total)
grown=$((after - before))
per_instance=$(for d in "$CLUSTER_DIR"/instance-*.log; do grep -c 'GET /counter/stat.gif 200' "$d" || true; done | paste -sd/ -)
echo "views: 3200 sent, $counted answered 200, counter grew by $grown (per instance $per_instance)"
[ "$grown" -eq "$counted" ] || { echo "FAIL: the counter does not match the counted answers" >&2; failed=1; }

# 2. kill -9 one instance two seconds into six seconds of load on the listing page.
wrk -t4 -c16 -d6s -H 'Referer: http://quelvar/' "http://127.0.0.1:$PRIMARY_PORT$listing" >"$work/wrk-kill" 2>&1 &
load=$!
sleep 2
kill -9 "${INSTANCE_PIDS[0]}"
wait "$load" || true
requests=$(awk '/requests in/ {print $1}' "$work/wrk-kill")
non200=$(awk '/Non-2xx/ {print $NF}' "$work/wrk-kill")
sockets=$(grep -o 'Socket errors:.*' "$work/wrk-kill" || echo "no socket errors")
echo "kill -9 of one of $instances instances under load: $requests requests, ${non200:-0} not 200, $sockets"

# 3. kill -9 PostgreSQL, answers while it is down, then start it again: every instance left
# must answer from the database again, as the same process.
pg_kill9
down=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 -H 'Referer: http://quelvar/' "http://127.0.0.1:$PRIMARY_PORT$listing" || true)
started=$(date +%s.%N)
pg_restart
for i in $(seq 1 $((instances - 1))); do
  port=${INSTANCE_PRIMARY_PORTS[$i]}
  back=""
  for _ in $(seq 1 200); do
    code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 -H 'Referer: http://quelvar/' "http://127.0.0.1:$port$listing" || true)
    [ "$code" = 200 ] && { back=$(date +%s.%N); break; }
    sleep 0.1
  done
  alive=no
  kill -0 "${INSTANCE_PIDS[$i]}" 2>/dev/null && alive=yes
  if [ -n "$back" ]; then
    printf 'PostgreSQL kill -9 and restart: instance %d answered %s while it was down, 200 again %.2f s after the restart (same process: %s)\n' \
      "$((i + 1))" "$down" "$(awk -v a="$back" -v b="$started" 'BEGIN { print a - b }')" "$alive"
  else
    echo "FAIL: instance $((i + 1)) did not answer from the database within 20 s of the restart" >&2
    failed=1
  fi
  [ "$alive" = yes ] || failed=1
done
before=$(counter_total)
for _ in $(seq 1 20); do curl -s -o /dev/null "http://127.0.0.1:$MEDIA_PORT/counter/stat.gif"; done
after=$(counter_total)
echo "views after the restart: 20 sent, counter grew by $((after - before))"
[ $((after - before)) -eq 20 ] || { echo "FAIL: views after the restart were lost" >&2; failed=1; }
exit "$failed"
