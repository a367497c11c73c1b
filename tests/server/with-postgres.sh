#!/usr/bin/env bash
# Runs one server test on PostgreSQL: starts a throw-away cluster, names it to the test in
# QUELVAR_TEST_POSTGRES, and stops it afterwards whatever the test did. A cluster that does not
# start fails the test.
#
#   with-postgres.sh TEST-BINARY [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/lib/throwaway-postgres.sh
source "$here/../../scripts/lib/throwaway-postgres.sh"
work=$(mktemp -d)
test_pid=""
trap 'if [ -n "$test_pid" ]; then kill "$test_pid" 2>/dev/null || true; fi; pg_stop; rm -rf "$work"' EXIT
pg_start "$work" || { echo "with-postgres.sh: PostgreSQL did not start" >&2; exit 1; }
export QUELVAR_TEST_POSTGRES=$PG_BASE_URI
# For postgres-control.sh, which tests call to crash the cluster and start it again.
declare -p PG_DATA PG_PORT _pg_settings >"$work/state"
export QUELVAR_TEST_POSTGRES_STATE=$work/state
# The test runs in the background so that a stop signal reaches the trap at once; should this
# script itself be killed outright, the watcher stops the cluster.
trap 'exit 143' TERM INT
( while kill -0 $$ 2>/dev/null; do sleep 1; done; pg_stop ) >/dev/null 2>&1 &
"$@" &
test_pid=$!
status=0
wait "$test_pid" || status=$?
test_pid=""
if [ "$status" -ne 0 ]; then
  echo "with-postgres.sh: the test failed; the end of the PostgreSQL log:" >&2
  tail -n 40 "$PG_DATA/server.log" >&2 || true
fi
exit "$status"
