#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release), runs every one of them and prints their figures
# and one summary table. Each figure is a ratio taken side by side in the same run.
#
#   bench/run.sh            (SERVER_DURATION=5s for the wrk runs; ROUNDS=5 start-up rounds)
#
# Needs the packages of scripts/install-deps.sh. Debian's chromium (large, only the start-up
# and memory comparisons use it) is installed here with apt-get when it is missing; without
# root or sudo those rows are left out.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build="$root/build-bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! command -v chromium >/dev/null; then
  SUDO=""
  # sudo drops the caller's environment: the setting travels on its command line.
  [ "$(id -u)" -ne 0 ] && SUDO="sudo DEBIAN_FRONTEND=noninteractive"
  echo "== installing Debian's chromium for the side-by-side rows" >&2
  { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends chromium; } >&2 ||
    echo "   chromium could not be installed; its rows are left out" >&2
fi

echo "== building in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUELVAR_BUILD_BENCH=ON -DQUELVAR_BUILD_UI=ON \
  -DQUELVAR_BUILD_SERVER=ON >"$out/cmake.log" 2>&1 || { cat "$out/cmake.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" >"$out/build.log" 2>&1 || { tail -40 "$out/build.log" >&2; exit 1; }

# Everything talks to loopback only.
export no_proxy=127.0.0.1,localhost http_proxy= https_proxy= ALL_PROXY=
# Window programs need a display; without one they get a virtual one.
display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then display=(xvfb-run -a); fi

b="$build/bench"
section() { printf '\n### %s\n' "$1"; }

section "Machine"
{
  echo "cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) threads"
  echo "memory: $(free -g | awk '/^Mem:/ {print $2 " GB"}')"
  echo "system: $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
  echo "Qt: $(dpkg-query -W -f='${Version}' qt6-webengine-dev 2>/dev/null || echo '?') (WebEngine)"
  echo "chromium: $(chromium --version 2>/dev/null | tail -1 || echo 'not installed')"
  echo "date: $(date -u +%Y-%m-%dT%H:%MZ)"
} | tee "$out/machine"

gbench() { # name binary...
  local name=$1
  shift
  "$@" --benchmark_format=csv 2>/dev/null | sed -n '/^name,/,$p' >"$out/$name.csv"
  python3 - "$out/$name.csv" <<'EOF'
import csv, sys
for r in csv.DictReader(open(sys.argv[1])):
    extra = ""
    if r.get("bytes_per_second"):
        extra = "%8.0f MB/s" % (float(r["bytes_per_second"]) / 1e6)
    print("%-52s %12.3f %-3s %s %s" % (r["name"], float(r["real_time"]), r["time_unit"], extra, r.get("label") or ""))
EOF
}

section "1. First listing on screen"
"${display[@]}" "$b/startup/bench_startup" --rounds="${ROUNDS:-5}" 2>"$out/startup.err" | tee "$out/startup" | grep -v '^= '

section "2. Memory with 1, 10, 20 and 50 listing tabs"
"${display[@]}" "$b/memory/bench_memory" 2>"$out/memory.err" | tee "$out/memory" | grep -v '^= '

section "3. Window thread never waits; 搜搜拍拍 to its page on screen"
"${display[@]}" "$b/stall/bench_stall" 2>"$out/stall.err" | tee "$out/stall" | grep -v '^= '

section "4. Parsers"
# Each case against its limit in one run: repetitions in random order, so that a change of the
# machine's pace hits both alike; medians.
interleaved=(--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true)
gbench categories "${display[@]}" "$b/categories/bench_category_insert" "${interleaved[@]}"
gbench listings "$b/listings/bench_paipai_page" "${interleaved[@]}"
gbench text "$b/text/bench_text_codecs" "${interleaved[@]}"

section "5. HttpGet against curl, 64 MB on loopback"
gbench net "$b/net/bench_http_get"

section "6. The bundled server under wrk"
DURATION="${SERVER_DURATION:-5s}" bash "$here/server/run.sh" "$build/server/quelvar-server" | tee "$out/server"

section "Summary"
python3 - "$out" <<'EOF'
import csv, os, re, sys
out = sys.argv[1]

def figures(name):
    f = {}
    p = os.path.join(out, name)
    if os.path.exists(p):
        for line in open(p):
            if line.startswith("= "):
                parts = line[2:].split()
                f[" ".join(parts[:-1])] = float(parts[-1])
    return f

def times(name):
    p = os.path.join(out, name + ".csv")
    t = {}
    if os.path.exists(p):
        rows = list(csv.DictReader(open(p)))
        # Repeated runs report aggregates: their medians stand for the case.
        medians = any(r["name"].endswith("_median") for r in rows)
        for r in rows:
            if medians and not r["name"].endswith("_median"):
                continue
            name = re.sub(r"/(min_time:[0-9.]+|real_time|repeats:\d+)", "", r["name"])
            name = re.sub(r"_median$", "", name)
            t[name] = float(r["real_time"])
    return t

rows = []
def row(what, ours, limit, ratio, goal, met):
    rows.append((what, ours, limit, ratio, goal, ("met" if met else "NOT met") if goal else ""))

s = figures("startup")
if "startup.window" in s:
    ratio = s["startup.window"] / s["startup.bare"]
    row("1. first listing title after process start", "%.0f ms" % s["startup.window"],
        "bare window %.0f ms" % s["startup.bare"], "%.2f" % ratio, "<= 1.15", ratio <= 1.15)
    if s.get("startup.bare_software"):
        like = s["startup.window"] / s["startup.bare_software"]
        row("   against a bare window drawing as the program does", "", "bare window %.0f ms" % s["startup.bare_software"],
            "%.2f" % like, "<= 1.15", like <= 1.15)
    if "startup.chromium" in s:
        rows.append(("   Chromium headless, same page", "%.0f ms" % s["startup.chromium"], "", "", "", "(for reference)"))

mem = {}
p = os.path.join(out, "memory")
if os.path.exists(p):
    for line in open(p):
        if line.startswith("= memory "):
            parts = line.split()
            config, tabs = " ".join(parts[2:-5]), int(parts[-5])
            mem[(config, tabs)] = [float(x) for x in parts[-4:]]
returns = {}
if os.path.exists(p):
    for line in open(p):
        if line.startswith("= return "):
            parts = line.split()
            returns[(" ".join(parts[2:-4]), int(parts[-4]))] = [float(x) for x in parts[-3:]]
# 99 tabs are judged against Chromium with 20.
for tabs, against, goal in ((1, 1, None), (20, 20, 0.55), (50, 50, 0.35), (99, 20, 1.0)):
    ours, chrome = mem.get(("program", tabs)), mem.get(("chromium", against))
    if not ours or not chrome:
        continue
    pss, own = ours[0] / chrome[0], ours[1] / chrome[1]
    vs = "" if against == tabs else " (Chromium %d)" % against
    row("2. PSS, %d tab(s) (program / Chromium)%s" % (tabs, vs), "%.0f MB" % ours[0], "%.0f MB" % chrome[0],
        "%.2f" % pss, "<= %.2f" % goal if goal else "", goal is None or pss <= goal)
    row("   resident alone, %d tab(s)" % tabs, "%.0f MB" % ours[1], "%.0f MB" % chrome[1], "%.2f" % own,
        "<= %.2f" % goal if goal else "", goal is None or own <= goal)
    r = returns.get(("program", tabs))
    if r:
        row("   return to a discarded tab, %d open (median)" % tabs, "%.0f ms" % r[0],
            "scrolled tabs %.0f ms" % r[1], "", "<= 150 ms", max(r[0], r[1]) <= 150)
        row("   listing pages served again without a return", "%d" % r[2], "", "", "0", r[2] == 0)
for tabs in (20, 50):
    ours, default = mem.get(("program", tabs)), mem.get(("window:none", tabs))
    if ours and default:
        r = ours[3] / default[3]
        row("   click-opened tab with %d open (vs engine default)" % tabs, "%.0f ms" % ours[3],
            "%.0f ms" % default[3], "%.2f" % r, "as fast", r <= 1.15)

st = figures("stall")
if "search.pressed" in st and st.get("search.bare"):
    r = st["search.pressed"] / st["search.bare"]
    row("3. 搜搜拍拍 pressed to the result page's title", "%.0f ms" % st["search.pressed"],
        "bare engine, same page %.0f ms" % st["search.bare"], "%.2f" % r, "<= 1.1", r <= 1.1)
if "stall.big_longest" in st:
    r = st["stall.big_longest"] / (1000 / 60)
    row("   longest stall, 10,000-category answer", "%.1f ms" % st["stall.big_longest"], "one frame 16.7 ms",
        "%.2f" % r, "<= 1", r <= 1)
for count, where in ((150000, "under"), (150000, "top"), (1000000, "under"), (1000000, "top")):
    key = "stall.big_%d_%s" % (count, where)
    if key + ".before" in st and key + ".after" in st:
        before, after = st[key + ".before"], st[key + ".after"]
        row("   longest stall, %s categories %s" % ("{:,}".format(count), "under a category" if where == "under" else "top level"),
            "%.1f ms" % after, "in one go %.1f ms" % before, "%.2f" % (after / before), "", True)
if "stall.longest" in st:
    row("   longest window-thread stall, 50+20 fetches", "%.1f ms" % st["stall.longest"], "one frame 16.7 ms",
        "", "<= 16.7 ms", st["stall.longest"] <= 1000 / 60)

# The parser cases are figures: what the whole path costs beside pugixml alone, no goal.
c = times("categories")
if "BM_AnswerToTreeItems/10000" in c and "BM_PugixmlPlusBareItems/10000" in c:
    r = c["BM_AnswerToTreeItems/10000"] / c["BM_PugixmlPlusBareItems/10000"]
    row("4. category answer to tree items, 10,000", "%.2f ms" % c["BM_AnswerToTreeItems/10000"],
        "pugixml + bare items %.2f ms" % c["BM_PugixmlPlusBareItems/10000"], "%.2f" % r, "", True)
l = times("listings")
if "BM_ComposedPageFromAnswer" in l and "BM_PugixmlParseOnly" in l:
    r = l["BM_ComposedPageFromAnswer"] / l["BM_PugixmlParseOnly"]
    row("   Paipai answer to page, 39 records", "%.0f us" % (l["BM_ComposedPageFromAnswer"] / 1000),
        "pugixml parse %.1f us" % (l["BM_PugixmlParseOnly"] / 1000), "%.2f" % r, "", True)
t = times("text")
for ours, limit, what in (("BM_Utf8ToText/0", "BM_Utf8Memcpy/0", "Utf8ToText 1 MB (answer)"),
                          ("BM_Utf8ToText/1", "BM_Utf8Memcpy/1", "Utf8ToText 1 MB (prose)"),
                          ("BM_GbkToText/1", "BM_GbkIconvToUtf16/1", "GBK to text 1 MB (prose)"),
                          ("BM_TextToGbk/1", "BM_Utf16IconvToGbk/1", "text to GBK 1 MB (prose)")):
    if ours in t and limit in t:
        rows.append(("   " + what, "%.0f us" % (t[ours] / 1000), "%s %.0f us" % (limit.split("/")[0][3:], t[limit] / 1000),
                     "%.2f" % (t[ours] / t[limit]), "", ""))
n = times("net")
if "BM_HttpGet" in n and "BM_CurlCommandLine/1" in n:
    r = n["BM_CurlCommandLine/1"] / n["BM_HttpGet"]
    row("5. HttpGet 64 MB (curl time / ours)", "%.1f ms" % n["BM_HttpGet"], "curl %.1f ms" % n["BM_CurlCommandLine/1"],
        "%.2f" % r, ">= 0.9", r >= 0.9)
p = os.path.join(out, "server")
if os.path.exists(p):
    for line in open(p):
        m = re.match(r"(listing, all goods \(start page\)|category answer, top level)\s+([\d.]+)\s+(\S+)", line)
        if m:
            rows.append(("6. server: " + m.group(1), m.group(2) + " req/s", "median " + m.group(3), "", "", ""))
    for line in open(p):
        m = re.match(r"(listing, start page)\s+(\d+) \((\S+)\)\s+(\d+) \((\S+)\)\s+(\d+) \((\S+)\)\s+(\d+) \((\S+)\)", line)
        if m:
            r = float(m.group(8)) / float(m.group(4))
            row("6. server: listing, 4 / 1 instances on PostgreSQL", m.group(8) + " req/s", "1 instance " + m.group(4) + " req/s",
                "%.2f" % r, ">= 3", r >= 3)

w = [max(len(str(r[i])) for r in rows + [("figure", "ours", "against", "ratio", "goal", "")]) for i in range(6)]
fmt = "| " + " | ".join("%%-%ds" % x for x in w) + " |"
print(fmt % ("figure", "ours", "against", "ratio", "goal", ""))
print("|" + "|".join("-" * (x + 2) for x in w) + "|")
for r in rows:
    print(fmt % r)
EOF
