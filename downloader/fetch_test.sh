#!/usr/bin/env bash
# Fetches the large file that the test run's nginx serves and checks that the
# body equals the file and that progress was shown.
#   fetch_test.sh WINE_RUN PREFIX FETCH_EXE
set -euo pipefail
wine_run=$1 prefix=$2 fetch=$3
if [[ -z ${VANTLE_NGINX_PORT:-} || -z ${VANTLE_HTTP_ROOT_UNIX:-} ]]; then
  echo "skipped: no local nginx in this run (the test command starts one)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$wine_run" "$prefix" "$fetch" "http://127.0.0.1:$VANTLE_NGINX_PORT/large.bin" >"$work/body" 2>"$work/progress"
cmp "$VANTLE_HTTP_ROOT_UNIX/large.bin" "$work/body"
grep -q '^status 200' "$work/progress"
grep -q '100%' "$work/progress"
echo "fetched $(stat -c %s "$work/body") bytes, identical to the file"
tail -n 1 "$work/progress"
