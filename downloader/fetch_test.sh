#!/usr/bin/env bash
# The downloader as a user meets it: whole files from the test run's nginx
# and Node.js servers, and each failure with its message and exit code.
#   fetch_test.sh WINE_RUN PREFIX FETCH_EXE
set -euo pipefail
wine_run=$1 prefix=$2 fetch=$3
if [[ -z ${VANTLE_NGINX_PORT:-} || -z ${VANTLE_NODE_PORT:-} || -z ${VANTLE_HTTP_ROOT_UNIX:-} ]]; then
  echo "skipped: no local nginx or Node.js server in this run (the test command starts them)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nginx=http://127.0.0.1:$VANTLE_NGINX_PORT node=http://127.0.0.1:$VANTLE_NODE_PORT
www=$VANTLE_HTTP_ROOT_UNIX
failures=0

# Wine maps the Unix root to drive Z:.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

# run NAME EXPECTED_CODE MESSAGE_PATTERN ARGUMENTS...: runs fetch, checks its
# exit code and that standard error matches the pattern.
run() {
  local name=$1 expected=$2 pattern=$3 code=0
  shift 3
  "$wine_run" "$prefix" "$fetch" "$@" >"$work/stdout" 2>"$work/stderr.crlf" </dev/null || code=$?
  tr -d '\r' <"$work/stderr.crlf" >"$work/stderr"  # messages end in CR LF
  if [[ $code -ne $expected ]] || ! grep -Eaq -- "$pattern" "$work/stderr" "$work/stdout"; then
    echo "FAILED: $name: exit code $code (expected $expected); output:"
    cat "$work/stderr" "$work/stdout" | head -c 2000
    failures=$((failures + 1))
  fi
}

# check NAME COMMAND...: a condition on the results.
check() {
  local name=$1
  shift
  if ! "$@"; then
    echo "FAILED: $name"
    failures=$((failures + 1))
  fi
}

target=$work/large.bin
run "a file with a length" 0 '^fetched 104857600 bytes' "$nginx/large.bin" "$(windows_path "$target")"
check "the file equals the served one" cmp -s "$www/large.bin" "$target"

run "a chunked body to standard output" 0 '^fetched' "$node/medium.bin"
check "standard output equals the served file" cmp -s "$www/medium.bin" "$work/stdout"

run "an error status" 3 '^fetch: the server answered with status 404$' "$nginx/missing" "$(windows_path "$work/missing")"
check "an error body is not kept" test ! -e "$work/missing"
run "an error status, body kept" 3 'status 404' --keep-error-body "$nginx/missing" "$(windows_path "$work/missing")"
check "a kept error body is there" grep -q '404 Not Found' "$work/missing"

echo "the file that was there" >"$work/kept"
run "a body cut half-way" 1 '^fetch: the body was cut short after [0-9]+ of 104857600 bytes$' \
  "$node/truncated/large.bin" "$(windows_path "$work/kept")"
check "a failed download leaves the target as it was" grep -q 'the file that was there' "$work/kept"

unused=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run "a refused connection" 1 "^fetch: connection refused by 127.0.0.1:$unused\$" "http://127.0.0.1:$unused/x" \
  "$(windows_path "$work/refused")"
run "an unknown host" 1 '^fetch: host not found: no-such-host.invalid$' "http://no-such-host.invalid/"
run "a server that never answers" 1 "^fetch: timed out: 127.0.0.1:$VANTLE_NODE_PORT sent nothing for 30 seconds\$" \
  "$node/silent"
run "https" 2 '^fetch: unsupported scheme "https": only http:// URLs can be fetched$' "https://127.0.0.1/"
run "a folder as the target" 4 '^fetch: cannot write .*: it is a folder$' "$nginx/large.bin" "$(windows_path "$work")"
run "no URL" 2 '^fetch: no URL given' 
run "help" 0 '^Exit codes: 0 done' --help
check "no download left a temporary file" test -z "$(find "$work" -name 'fet*.tmp')"

if [[ $failures -ne 0 ]]; then
  echo "$failures failed"
  exit 1
fi
echo "every case passed"
