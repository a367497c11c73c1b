#!/usr/bin/env bash
# Crashes or starts again the test's PostgreSQL cluster (the one with-postgres.sh started and
# described in QUELVAR_TEST_POSTGRES_STATE), for tests of what the server does meanwhile.
#
#   postgres-control.sh kill     kill -9 the server and its processes
#   postgres-control.sh start    start it again on the same folder and port
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/lib/throwaway-postgres.sh
source "$here/../../scripts/lib/throwaway-postgres.sh"
# shellcheck disable=SC1090
source "${QUELVAR_TEST_POSTGRES_STATE:?not run through with-postgres.sh}"
case ${1:-} in
  kill) pg_kill9 ;;
  start) pg_restart ;;
  *) echo "usage: postgres-control.sh kill|start" >&2; exit 2 ;;
esac
