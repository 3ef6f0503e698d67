#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/tools/build.sh"
source "$root/tools/wine-session.sh"
source "$root/tools/http-servers.sh"

wine_session_start "$build/wine-prefix" "$build/wine-prefix64"
http_servers_start "$build"
trap 'http_servers_stop; wine_session_stop' EXIT

log=$(mktemp)
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" | tee "$log" || status=$?
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || true)
rm -f "$log"
if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
  failed=${BASH_REMATCH[1]}
  echo "$((BASH_REMATCH[2] - failed)) passed, $failed failed"
else
  echo "0 passed, 0 failed"
  [[ $status -ne 0 ]] || status=1
fi
exit "$status"
