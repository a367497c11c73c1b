#!/usr/bin/env bash
# Load test of the bundled vendor server on loopback: starts quelvar-server on free ports over a
# fresh full demo catalogue, runs wrk against the listing pages, the category answers and the
# other paths at 16 connections, and prints requests per second and the median latency.
#
# Then the same server behind HAProxy (scripts/run-cluster.sh): one instance on SQLite beside
# 1, 2 and 4 instances on one PostgreSQL; the start listing page, a keyword search and a
# category answer at CLUSTER_CONNECTIONS (64) connections, in ROUNDS (3) rounds that take turns
# between the clusters; how the listing page grows with instances; and the fault figures of
# scripts/cluster-faults.sh. CLUSTER=0 leaves that out, SINGLE=0 the first part.
#
# The clusters run twice: with every process free to run on any core, and pinned, each
# instance on one core of its own as if it were a machine of its own (INSTANCE_CPUS, 8-11),
# PostgreSQL (DATABASE_CPUS, 3-7), HAProxy (BALANCER_CPUS, 1-2) and wrk (LOAD_CPUS, 0) on cores
# of their own. PINNED=0 leaves the pinned ones out.
#
#   bench/server/run.sh [path/to/quelvar-server]      (DURATION=10s CONNECTIONS=16 THREADS=4)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=${1:-${QUELVAR_SERVER:-$here/../../build-server/server/quelvar-server}}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-16}
threads=${THREADS:-4}
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-deps.sh)" >&2; exit 1; }
[ -x "$server" ] || { echo "no server binary at $server" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --address 127.0.0.1 --primary-port 0 --backup-port 0 --paipai-port 0 --media-port 0 \
  --data "$work/catalogue.sqlite" >"$work/out" 2>"$work/log" &
pid=$!
for _ in $(seq 1 200); do
  grep -q '^quelvar-server listening' "$work/out" && break
  sleep 0.05
done
line=$(grep '^quelvar-server listening' "$work/out") || { cat "$work/log" >&2; exit 1; }
primary=$(sed -E 's/.*primary=([0-9]+).*/\1/' <<<"$line")
paipai=$(sed -E 's/.*paipai=([0-9]+).*/\1/' <<<"$line")
media=$(sed -E 's/.*media=([0-9]+).*/\1/' <<<"$line")

flags='auto_send=false&is_guarantee=false&mall_item=false&cash_ondelivery=false&real_describe=false&sevendays_return=false&overseas_item=false&vip_card=false&cash_coupon=false'
credit='start_credit=1heart&end_credit=5goldencrown'
jzh='%E6%B1%9F%E8%8B%8F,%E6%B5%99%E6%B1%9F,%E4%B8%8A%E6%B5%B7'   # 江苏,浙江,上海
dress='%E8%BF%9E%E8%A1%A3%E8%A3%99'                              # 连衣裙 (3 characters: trigram index)
tee='T%E6%81%A4'                                                 # T恤 (2 characters: title scan)
tejia='%E7%89%B9%E4%BB%B7'                                       # 特价

cases=(
  "category answer, top level|$primary|/taobao/tb_itemcats.php?parent_cid=0&timestamp=957"
  "category answer, children|$primary|/taobao/tb_itemcats.php?parent_cid=16&timestamp=957"
  "Paipai category file|$primary|/paipai/xmldata/0.xml"
  "listing, all goods (start page)|$primary|/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=957"
  "listing, category subtree|$primary|/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=16&page_no=1&timestamp=957"
  "listing, all goods, page 300|$primary|/taobao/tbk_items.php?cid=0&area=&sort=price_asc&keyword=&$flags&start_price=&end_price=&$credit&page_no=300&timestamp=957"
  "listing, search 3-char keyword + area|$primary|/taobao/tbk_items.php?cid=0&area=$jzh&sort=price_asc&keyword=$dress&$flags&start_price=&end_price=&$credit&page_no=1&timestamp=957"
  "listing, search 2-char keyword|$primary|/taobao/tbk_items.php?cid=0&area=&sort=credit_desc&keyword=$tee&$flags&start_price=10&end_price=500&$credit&page_no=1&timestamp=957"
  "Paipai search, all goods|$paipai|/xml?ac=1&cluster=1&NewProp=&Property=&sClassid=0&OrderStyle=80&PageSize=39&Address=&SaleType=&Degree2=&AuthType=&BeginPrice=&EndPrice=&KeyWord=$tejia&OnlineState=2&PayType1=&PageNum=1&t=957"
  "version answer|$primary|/taobao/version.php"
  "picture 160x160|$media|/pic/1234.160x160.jpg"
)

printf '%-40s %12s %12s\n' "path ($connections connections, $duration)" "requests/s" "median"
[ "${SINGLE:-1}" = 1 ] || cases=()
for c in "${cases[@]}"; do
  IFS='|' read -r name port path <<<"$c"
  out=$(wrk -t"$threads" -c"$connections" -d"$duration" --latency -H 'Referer: http://quelvar/' "http://127.0.0.1:$port$path")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  median=$(awk '$1 == "50%" {print $2}' <<<"$out")
  errors=$(awk '/Non-2xx|Socket errors/ {printf "  (%s)", $0}' <<<"$out")
  printf '%-40s %12s %12s%s\n' "$name" "$rps" "$median" "$errors"
done

[ "${CLUSTER:-1}" = 1 ] || exit 0
root=$(cd "$here/../.." && pwd)
# Debian installs haproxy in /usr/sbin, which is not on an ordinary user's PATH.
PATH=$PATH:/usr/sbin:/sbin
command -v haproxy >/dev/null || { echo "haproxy is not installed (scripts/install-deps.sh)" >&2; exit 1; }
cluster_connections=${CLUSTER_CONNECTIONS:-64}
cluster_pids=()
stop_clusters() {
  local p
  for p in "${cluster_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${cluster_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  cluster_pids=()
}
trap 'stop_clusters; cleanup' EXIT

cluster_cases=(
  "listing, start page|PRIMARY_PORT|/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=957"
  "listing, keyword search|PRIMARY_PORT|/taobao/tbk_items.php?cid=0&area=&sort=price_asc&keyword=$dress&$flags&start_price=&end_price=&$credit&page_no=1&timestamp=957"
  "category answer, children|PRIMARY_PORT|/taobao/tb_itemcats.php?parent_cid=16&timestamp=957"
)
configs=("SQLite x1|1|--sqlite" "PostgreSQL x1|1|" "PostgreSQL x2|2|" "PostgreSQL x4|4|")
load_cpus=${LOAD_CPUS:-0}
pin_flags="--cpus-per-instance 1 --instance-cpus ${INSTANCE_CPUS:-8-11} --database-cpus ${DATABASE_CPUS:-3-7} --balancer-cpus ${BALANCER_CPUS:-1-2}"
if [ "${PINNED:-1}" = 1 ]; then
  if [ "$(nproc)" -ge 12 ] || [ -n "${INSTANCE_CPUS:-}" ]; then
    configs+=("pinned SQLite x1|1|--sqlite $pin_flags" "pinned PostgreSQL x1|1|$pin_flags"
              "pinned PostgreSQL x2|2|$pin_flags" "pinned PostgreSQL x4|4|$pin_flags")
  else
    echo "(pinned clusters left out: the default core layout needs 12 cores; set INSTANCE_CPUS and the others)"
  fi
fi
rounds=${ROUNDS:-3}
# Every configuration runs at once, idle but for the one under load, and the rounds take turns
# between them, so that the load of the rest of the machine falls on all of them alike.
for k in "${!configs[@]}"; do
  IFS='|' read -r label n flag <<<"${configs[$k]}"
  # shellcheck disable=SC2086
  QUELVAR_SERVER=$server "$root/scripts/run-cluster.sh" "$n" --free-ports --demo full --state "$work/state-$k" $flag \
    >"$work/cluster-$k.log" 2>&1 &
  cluster_pids+=($!)
done
for k in "${!configs[@]}"; do
  for _ in $(seq 1 900); do
    [ -f "$work/state-$k" ] && break
    kill -0 "${cluster_pids[$k]}" 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$work/state-$k" ] || { cat "$work/cluster-$k.log" >&2; exit 1; }
done
# CPU time (clock ticks) of a cluster's own processes: instances, HAProxy, PostgreSQL and its
# backends; and the machine's idle time, to tell a cluster's limit from the machine's.
cluster_ticks() {
  local pids=("${INSTANCE_PIDS[@]}" "$HAPROXY_PID")
  if [ -n "${PG_DATA:-}" ] && [ -f "$PG_DATA/postmaster.pid" ]; then
    local postmaster
    postmaster=$(head -n 1 "$PG_DATA/postmaster.pid")
    pids+=("$postmaster" $(ps -o pid= --ppid "$postmaster"))
  fi
  local p total=0 t
  for p in "${pids[@]}"; do
    t=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$p/stat" 2>/dev/null || echo 0)
    total=$((total + t))
  done
  echo "$total"
}
idle_ticks() { awk '/^cpu / { print $5 + $6 }' /proc/stat; }
ticks_per_second=$(getconf CLK_TCK)
cores=$(nproc)

declare -A samples cpu idle
for round in $(seq 1 "$rounds"); do
  for k in "${!configs[@]}"; do
    label=${configs[$k]%%|*}
    # shellcheck disable=SC1090
    source "$work/state-$k"
    for c in "${cluster_cases[@]}"; do
      IFS='|' read -r name portvar path <<<"$c"
      before=$(cluster_ticks)
      idle_before=$(idle_ticks)
      # The pinned clusters' load comes from wrk's own core, two threads (it needs half a core).
      load=(wrk -t8)
      [[ $label != pinned* ]] || load=(taskset -c "$load_cpus" wrk -t2)
      out=$("${load[@]}" -c"$cluster_connections" -d"$duration" --latency -H 'Referer: http://quelvar/' "http://127.0.0.1:${!portvar}$path")
      spent=$(($(cluster_ticks) - before))
      idled=$(($(idle_ticks) - idle_before))
      requests=$(awk '/requests in/ {print $1}' <<<"$out")
      samples[$label,$name]+="$(awk '/^Requests\/sec:/ {printf "%.0f", $2}' <<<"$out") $(awk '$1 == "50%" {print $2}' <<<"$out");"
      # CPU milliseconds of the cluster per request, and the machine's idle cores meanwhile.
      cpu[$label,$name]+="$(awk -v t="$spent" -v n="$requests" -v hz="$ticks_per_second" 'BEGIN { printf "%.3f", t * 1000 / hz / n }') "
      idle[$label,$name]+="$(awk -v t="$idled" -v hz="$ticks_per_second" -v d="${duration%s}" 'BEGIN { printf "%.1f", t / hz / d }') "
      if grep -q 'Non-2xx\|Socket errors' <<<"$out"; then
        echo "  ($label, $name, round $round: $(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' ' | paste -sd';' -))"
      fi
    done
  done
done
stop_clusters
# The round of the median throughput stands for each case.
declare -A rps med
for key in "${!samples[@]}"; do
  read -r r m < <(tr ';' '\n' <<<"${samples[$key]}" | sed '/^$/d' | sort -n | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }')
  rps[$key]=$r
  med[$key]=$m
done

echo
[ "${PINNED:-1}" = 1 ] && echo "pinned clusters: $pin_flags, wrk on core $load_cpus"
printf 'Through HAProxy, %s connections, %s per case, median of %s rounds; requests/s (median latency)\n' "$cluster_connections" "$duration" "$rounds"
printf '%-28s' "path"
for cfg in "${configs[@]}"; do printf ' %22s' "${cfg%%|*}"; done
printf ' %10s\n' "x4 / x1"
for c in "${cluster_cases[@]}"; do
  name=${c%%|*}
  printf '%-28s' "$name"
  for cfg in "${configs[@]}"; do
    label=${cfg%%|*}
    printf ' %22s' "${rps[$label,$name]} (${med[$label,$name]})"
  done
  ratios=$(awk -v a="${rps[PostgreSQL x4,$name]}" -v b="${rps[PostgreSQL x1,$name]}" 'BEGIN { printf "%.2f", a / b }')
  if [ -n "${rps[pinned PostgreSQL x1,$name]:-}" ]; then
    ratios+=$(awk -v a="${rps[pinned PostgreSQL x4,$name]}" -v b="${rps[pinned PostgreSQL x1,$name]}" 'BEGIN { printf ", pinned %.2f", a / b }')
  fi
  printf ' %s\n' "$ratios"
done

echo
printf 'CPU of the cluster per request (ms; instances, HAProxy, PostgreSQL) and idle cores of the %s-core machine meanwhile, per round\n' "$cores"
for c in "${cluster_cases[@]}"; do
  name=${c%%|*}
  for cfg in "${configs[@]}"; do
    label=${cfg%%|*}
    printf '  %-28s %-14s cpu/request %-22s idle cores %s\n' "$name" "$label" "${cpu[$label,$name]}" "${idle[$label,$name]}"
  done
done

echo
echo "Faults (scripts/cluster-faults.sh, 3 instances on PostgreSQL):"
QUELVAR_SERVER=$server bash "$root/scripts/cluster-faults.sh" 3
