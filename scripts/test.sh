#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole suite under Xvfb,
# then the whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# As a user, apt-get runs through sudo twice: here and in the package test, long after on a
# small machine, past the 15 minutes sudo keeps a password. It asks once, now, and is kept fresh
# while this script runs.
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
  sudo -v || { echo "test.sh: the package test installs the package through sudo" >&2; exit 1; }
  (while kill -0 $$ 2>/dev/null && sleep 20; do sudo -n -v || break; done) >/dev/null 2>&1 &
  keep_sudo=$!
  trap 'kill $keep_sudo 2>/dev/null || true' EXIT
fi
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
# The browser engine crashes now and then inside its own threads (seen once in hundreds of runs,
# its stack all in the engine): a window test that fails is run once more, and must pass then.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$jobs" --repeat until-pass:2

# The server past one machine: PostgreSQL, three instances and HAProxy; views counted through
# all of them, one instance and then the database killed under load.
QUELVAR_SERVER=$PWD/build/server/quelvar-server bash scripts/cluster-faults.sh 3

# The Debian package installs with apt-get and the installed program starts under Xvfb.
bash scripts/package-test.sh build

# The whole suite again, window tests included, under AddressSanitizer and
# UndefinedBehaviorSanitizer; each test carries the sanitizer settings and the shared leak
# suppressions of tests/lsan.supp (tests/CMakeLists.txt).
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELVAR_SANITIZE=ON -DQUELVAR_BUILD_UI=ON -DQUELVAR_BUILD_SERVER=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --repeat until-pass:2

# Every parser of outside input under libFuzzer, a fixed number of runs from the seed corpus.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVAR_FUZZ=ON \
  -DQUELVAR_BUILD_UI=OFF -DQUELVAR_BUILD_SERVER=OFF
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"

# The worker hand-over and the fetch jobs under ThreadSanitizer. The server is named: a folder
# configured without it keeps that in its cache.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVAR_TSAN=ON -DQUELVAR_BUILD_UI=OFF \
  -DQUELVAR_BUILD_SERVER=ON
cmake --build build-tsan -j"$jobs" --target tst_worker_hub tst_http_get tst_version_check tst_fetch_jobs \
  quelvar-server test_server_http test_server_hostile_clients
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -R '^tst_(worker_hub|http_get|version_check|fetch_jobs)$'
# The server's accept loop and its workers, handing connections and answers to each other, under
# the same sanitizer, with the clients that keep them busiest. The tests start the server as a
# child (fork, then exec at once), and the server's reports go to files: its stderr is the
# test's log.
rm -rf build-tsan/server-reports && mkdir -p build-tsan/server-reports
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 log_path=$PWD/build-tsan/server-reports/tsan" \
  ctest --test-dir build-tsan --output-on-failure -j2 -R '^test_server_(http|hostile_clients)$'
if compgen -G "build-tsan/server-reports/tsan.*" > /dev/null; then
  cat build-tsan/server-reports/tsan.* >&2
  echo "test.sh: ThreadSanitizer reported on the server" >&2
  exit 1
fi
