#!/usr/bin/env bash
# The downloader as a user meets it: whole files from the test run's nginx
# and Node.js servers, and each failure with its message and exit code.
#   fetch_test.sh WINE_RUN PREFIX FETCH_EXE HOLD_FILE_EXE
set -euo pipefail
wine_run=$1 prefix=$2 fetch=$3 hold_file=$4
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
  # A crash fails the case whatever the exit code: Wine may end a crashed
  # program with 0, or with the very code a case expects.
  "$wine_run" --crash-check "$prefix" "$fetch" "$@" >"$work/stdout" 2>"$work/stderr.crlf" </dev/null || code=$?
  tr -d '\r' <"$work/stderr.crlf" >"$work/stderr"  # messages end in CR LF
  if [[ $code -ne $expected ]] || ! grep -Eaq -- "$pattern" "$work/stderr" "$work/stdout" ||
     grep -q '^wine-run: the program crashed' "$work/stderr"; then
    echo "FAILED: $name: exit code $code (expected $expected); output:"
    cat "$work/stderr" "$work/stdout" | head -c 2000 || true  # a long output must not end the script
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

# Redirects: nginx sends a folder's name to the name with a slash.
run "a redirect is followed" 0 '^fetched 19 bytes' --verbose "$nginx/folder" "$(windows_path "$work/folder.html")"
check "the redirect's target is the file" cmp -s "$www/folder/index.html" "$work/folder.html"
check "--verbose shows the hop" grep -q "^redirected (301) to $nginx/folder/\$" "$work/stderr"
for status in 301 302 303 307 308; do
  run "a relative redirect, $status" 0 '^fetched 3145851 bytes' "$node/redirect/$status/2/medium.bin" \
    "$(windows_path "$work/redirected")"
  check "the redirected file, $status, is whole" cmp -s "$www/medium.bin" "$work/redirected"
done
run "as many redirects as allowed" 0 '^fetched 3145851 bytes' "$node/redirect/302/10/medium.bin"
run "one redirect more than allowed" 1 '^fetch: more than 10 redirects, the last to \.\./0/medium.bin$' \
  "$node/redirect/302/11/medium.bin" "$(windows_path "$work/too-many")"
check "too many redirects leave no file" test ! -e "$work/too-many"
run "a redirect to https" 1 '^fetch: cannot follow the redirect to https://127.0.0.1/x: unsupported scheme "https"' \
  "$node/redirect-to/302?https%3A%2F%2F127.0.0.1%2Fx"
run "a redirect without a Location" 1 '^fetch: the server answered 302 \(a redirect\) without saying where to$' \
  "$node/redirect-to/302" "$(windows_path "$work/nowhere")"
check "a redirect's body is not kept" test ! -e "$work/nowhere"
run "an empty Location" 1 '^fetch: the server answered 302 \(a redirect\) without saying where to$' \
  "$node/raw/empty-location"
# The body of a redirect is read to its end only up to 1 MiB.
run "a redirect's body of 1 MiB" 0 '^fetched 3145851 bytes' "$node/redirect-body/1048576/medium.bin"
run "a redirect's body of 1 MiB and a byte" 1 \
  '^fetch: the server answered 301 with a body of more than 1048576 bytes, which is not kept$' \
  "$node/redirect-body/1048577/medium.bin"
# The server builds the absolute Location from Host: without the port the
# client would be sent to port 80.
run "a Location built from Host" 0 '^fetched 3145851 bytes' "$node/redirect-host/medium.bin"

# What happened, in words.
run "bytes beyond the length" 1 '^fetch: the server sent more than the 5 bytes it announced$' "$node/raw/excess"
run "bytes after a length of 0" 1 '^fetch: the server sent more than the 0 bytes it announced$' \
  "$node/raw/zero-then-bytes"
run "a close after an interim response" 1 \
  "^fetch: the connection to 127.0.0.1:$VANTLE_NODE_PORT closed before the response was complete\$" \
  "$node/raw/interim-then-close"
run "a close in the head" 1 "^fetch: the connection to 127.0.0.1:$VANTLE_NODE_PORT closed before the response was complete\$" \
  "$node/raw/head-cut"
run "a chunk extension" 1 "^fetch: 127.0.0.1:$VANTLE_NODE_PORT used a chunk extension, which this client does not read\$" \
  "$node/raw/chunk-extension"
run "an empty header value" 0 '^fetched 5 bytes' "$node/raw/empty-value" "$(windows_path "$work/empty-value")"
check "an empty header value leaves the body alone" test "$(cat "$work/empty-value")" = hello

# Heads as HTTP/1.1 reads them, and a body that the server leaves unended.
run "a redirect with LF line ends" 0 '^fetched 3145851 bytes' "$node/raw/lf-redirect" "$(windows_path "$work/lf")"
check "the LF redirect's target is whole" cmp -s "$www/medium.bin" "$work/lf"
run "a CR without LF" 1 \
  "^fetch: the response of 127.0.0.1:$VANTLE_NODE_PORT cannot be read: .*a CR without LF after: HTTP/1.1 200 OK" \
  "$node/raw/bare-cr" "$(windows_path "$work/bare-cr")"
check "a CR without LF leaves no file" test ! -e "$work/bare-cr"
run "a folded header" 0 '^X-Long: a b$' --verbose "$node/raw/folded" "$(windows_path "$work/folded")"
check "a folded header leaves the body alone" test "$(cat "$work/folded")" = hello
run "a header line without a colon" 1 'cannot be read: http.invalid_response\[Server test\]$' \
  "$node/raw/no-colon" "$(windows_path "$work/no-colon")"
check "a line without a colon leaves no file" test ! -e "$work/no-colon"
# The echo route answers the target it was asked for: any other target
# than /echo/ok shows in the file.
run "a Location between a tab and spaces" 0 '^fetched 8 bytes' "$node/raw/tab-location" "$(windows_path "$work/tab")"
check "a Location between a tab and spaces is requested bare" test "$(cat "$work/tab")" = /echo/ok
run "a space before a header's colon" 1 'cannot be read: http.invalid_response\[Transfer-Encoding : chunked\]$' \
  "$node/raw/spaced-name" "$(windows_path "$work/spaced-name")"
check "a space before a header's colon leaves no file" test ! -e "$work/spaced-name"
run "a status above 599" 3 '^fetch: the server answered with status 600$' "$node/raw/status-600" \
  "$(windows_path "$work/status-600")"
check "a status above 599 leaves no file" test ! -e "$work/status-600"
run "a status below 100" 3 '^fetch: the server answered with status 99$' "$node/raw/status-099" \
  "$(windows_path "$work/status-099")"
check "a status below 100 leaves no file" test ! -e "$work/status-099"
run "a 101 never asked for" 1 'cannot be read: http.invalid_response\[101 Switching Protocols' \
  "$node/raw/unasked-101" "$(windows_path "$work/unasked-101")"
check "a 101 never asked for leaves no file" test ! -e "$work/unasked-101"
# A 304 has no body whatever its length says: the download is done, empty.
run "a 304 with a length" 0 '^fetched 0 bytes' "$node/raw/not-modified" "$(windows_path "$work/not-modified")"
check "a 304 gives an empty file" test -e "$work/not-modified" -a ! -s "$work/not-modified"
run "a negative length" 1 'cannot be read: .*Content-Length is no decimal number.*: -6\]$' \
  "$node/raw/negative-length" "$(windows_path "$work/negative-length")"
check "a negative length leaves no file" test ! -e "$work/negative-length"
run "a status of one digit" 1 'cannot be read: http.invalid_response\[HTTP/1.1 2 OK\]$' \
  "$node/raw/short-status" "$(windows_path "$work/short-status")"
check "a status of one digit leaves no file" test ! -e "$work/short-status"
run "a 204 and stray bytes" 0 '^fetched 0 bytes' "$node/raw/no-content" "$(windows_path "$work/no-content")"
check "a 204 gives an empty file" test -e "$work/no-content" -a ! -s "$work/no-content"
run "two different lengths" 1 'cannot be read: http.invalid_response\[Content-Length given twice, as 5 and 6\]$' \
  "$node/raw/two-lengths" "$(windows_path "$work/two-lengths")"
check "two different lengths leave no file" test ! -e "$work/two-lengths"
run "a length that is no number" 1 'cannot be read: .*Content-Length is no decimal number.*: crap\]$' \
  "$node/raw/crap-length"
run "a chunk extension after a space" 1 \
  "^fetch: 127.0.0.1:$VANTLE_NODE_PORT used a chunk extension, which this client does not read\$" \
  "$node/raw/spaced-chunk-extension"
# The two cases that wait out the 30-second receive time-out, side by side
# so that the test waits once: a chunked body in the background.
"$wine_run" --crash-check "$prefix" "$fetch" "$node/stalled-body/chunked" "$(windows_path "$work/stalled-chunks")" \
  >/dev/null 2>"$work/stalled-chunks.crlf" </dev/null &
stalled_chunks=$!
run "a body without a length that stalls" 1 \
  "^fetch: 127.0.0.1:$VANTLE_NODE_PORT went silent for 30 seconds before closing the connection; the body may be incomplete\$" \
  "$node/stalled-body" "$(windows_path "$work/stalled")"
check "a stalled body leaves no file" test ! -e "$work/stalled"
code=0
wait "$stalled_chunks" || code=$?
tr -d '\r' <"$work/stalled-chunks.crlf" >"$work/stalled-chunks.err"
check "a stalled chunked body exits with 1" test "$code" -eq 1
check "a stalled chunked body is said to be cut" grep -q \
  "^fetch: 127.0.0.1:$VANTLE_NODE_PORT went silent for 30 seconds in the middle of a chunked body\$" \
  "$work/stalled-chunks.err"
check "a stalled chunked body leaves no file" test ! -e "$work/stalled-chunks"

# URLs are checked before anything is sent.
run "no scheme, :// in the query" 0 '^fetched 3145851 bytes' "127.0.0.1:$VANTLE_NGINX_PORT/medium.bin?next=http://y"
run "no scheme, a name, :// in the query" 0 '^fetched 3145851 bytes' \
  "localhost:$VANTLE_NGINX_PORT/medium.bin?next=http://y"
run "no scheme, a name and a port" 1 "^fetch: connection refused by localhost:$unused\$" "localhost:$unused/x"
run "a port above 65535" 2 '^fetch: the port "65616" is not a number from 1 to 65535$' "http://127.0.0.1:65616/"
run "port 0" 2 '^fetch: the port "0" is not a number from 1 to 65535$' "http://127.0.0.1:0/"
run "a user name" 2 '^fetch: user names in URLs are not supported$' "http://user@127.0.0.1/"
run "a user name and a password" 2 '^fetch: user names in URLs are not supported$' "http://user:secret@127.0.0.1/"
run "a ':' without a port" 2 '^fetch: the port "" is not a number from 1 to 65535$' "http://127.0.0.1:/x"

# URLs as the generic syntax reads them: the host ends at '/', '?' or '#', a
# scheme is any name before a ':' but a command line's "name:digits", and a
# Location's bytes are escaped once, as the server sent them. The Node.js
# server's /?QUERY and /echo/ answer the request target they saw, and
# /location/X?LOCATION redirects to LOCATION's bytes.
fetched_target() { test "$(cat "$work/target")" = "$1"; }
run "a query without a path" 0 '^fetched 5 bytes' "$node?x=1#top" "$(windows_path "$work/target")"
check "a query without a path is the root's, without the fragment" fetched_target "/?x=1"
run "a query after a name and a port" 0 '^fetched 5 bytes' "localhost:$VANTLE_NODE_PORT?x=1" \
  "$(windows_path "$work/target")"
check "a query after a name and a port is the root's" fetched_target "/?x=1"
run "an '@' in the query" 0 '^fetched 7 bytes' "$node?x=a@b" "$(windows_path "$work/target")"
check "an '@' in the query is sent" fetched_target "/?x=a@b"
run "a redirect to a server and a query" 0 '^fetched 5 bytes' \
  "$node/location/x?%2F%2F127.0.0.1%3A$VANTLE_NODE_PORT%3Fx%3D1" "$(windows_path "$work/target")"
check "a redirect to a server and a query asks for the root" fetched_target "/?x=1"
run "a redirect to mailto:" 1 \
  '^fetch: cannot follow the redirect to mailto:someone@example.com: unsupported scheme "mailto"' \
  "$node/location/x?mailto%3Asomeone%40example.com" "$(windows_path "$work/mailto")"
check "a redirect to mailto: leaves no file" test ! -e "$work/mailto"
run "mailto: on the command line" 2 '^fetch: unsupported scheme "mailto": only http:// URLs can be fetched$' \
  "mailto:someone@example.com"
run "a Location in UTF-8" 0 '^fetched 15 bytes' "$node/location/x?%2Fecho%2Fcaf%C3%A9" \
  "$(windows_path "$work/target")"
check "a Location's bytes are escaped once" fetched_target "/echo/caf%c3%a9"
# A command line is this machine's text: é is converted to UTF-8 for the
# first request, and a relative Location is read against the path sent.
run "a relative Location after a path of this machine's text" 0 '^fetched 20 bytes' "$node/location/café?%3F" \
  "$(windows_path "$work/target")"
check "a relative Location keeps the path as it was sent" fetched_target "/location/caf%c3%a9?"

# A target that cannot be replaced is found before connecting: the server
# named would refuse, which would end with 1.
echo "read-only" >"$work/read-only"
chmod a-w "$work/read-only"
run "a read-only target" 4 '^fetch: cannot write .*read-only: it is read-only$' "http://127.0.0.1:$unused/x" \
  "$(windows_path "$work/read-only")"
check "a read-only target is left alone" test "$(cat "$work/read-only")" = read-only
echo "held" >"$work/held"
"$wine_run" "$prefix" "$hold_file" "$(windows_path "$work/held")" 20 >"$work/holder.out" 2>&1 </dev/null &
holder=$!
for _ in $(seq 100); do grep -q held "$work/holder.out" && break; sleep 0.1; done
run "a target another program holds" 4 '^fetch: cannot write .*held: another program is using it$' \
  "http://127.0.0.1:$unused/x" "$(windows_path "$work/held")"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

# Ctrl-C (SIGINT, which Wine hands to the console control handlers) while
# the server is silent removes the temporary file.
"$wine_run" "$prefix" "$fetch" "$node/silent" "$(windows_path "$work/interrupted")" >/dev/null 2>&1 </dev/null &
fetcher=$!
for _ in $(seq 100); do [[ -n $(find "$work" -name 'fet*.tmp') ]] && break; sleep 0.1; done
check "the download has started" test -n "$(find "$work" -name 'fet*.tmp')"
kill -INT "$fetcher"
code=0
for _ in $(seq 100); do kill -0 "$fetcher" 2>/dev/null || break; sleep 0.1; done
check "an interrupted download ends at once" eval '! kill -0 "$fetcher" 2>/dev/null'
kill "$fetcher" 2>/dev/null || true
wait "$fetcher" || code=$?
check "an interrupted download says so" test "$code" -eq 5
check "an interrupted download leaves no file" test ! -e "$work/interrupted"
run "a folder as the target" 4 '^fetch: cannot write .*: it is a folder$' "$nginx/large.bin" "$(windows_path "$work")"
run "no URL" 2 '^fetch: no URL given' 
run "help" 0 '^Exit codes: 0 done' --help
check "no download left a temporary file" test -z "$(find "$work" -name 'fet*.tmp')"

# A chunk's data ends where its size says, the status line starts with its
# version and holds no control byte, and one Location names the target.
for name in chunk-runs-on chunk-ends-early chunk-size-short chunk-empty-size chunk-cut-after-data \
  status-after-space status-with-nul two-locations; do
  echo "the file that was there" >"$work/$name"
  run "$name" 1 '^fetch: ' "$node/raw/$name" "$(windows_path "$work/$name")"
  check "$name leaves the file as it was" grep -q 'the file that was there' "$work/$name"
done
run "a chunk that runs on, named" 1 'no line end after a chunk of 3 bytes: 5' "$node/raw/chunk-runs-on" \
  "$(windows_path "$work/runs-on")"
check "a chunk that runs on leaves no file" test ! -e "$work/runs-on"
run "a chunk that ends early, named" 1 'no line end after a chunk of 5 bytes: 0' "$node/raw/chunk-ends-early" \
  "$(windows_path "$work/ends-early")"
check "a chunk that ends early leaves no file" test ! -e "$work/ends-early"
run "a chunk size too short, named" 1 'no line end after a chunk of 2 bytes: 1' "$node/raw/chunk-size-short" \
  "$(windows_path "$work/size-short")"
check "a chunk size too short leaves no file" test ! -e "$work/size-short"
run "an empty chunk size, named" 1 'an empty line where a chunk size belongs' "$node/raw/chunk-empty-size"
run "a status line after a space, named" 1 ' HTTP/1.1 200 OK' "$node/raw/status-after-space"
run "a NUL in the status line, named" 1 'HTTP/1.1 200 O\?K' "$node/raw/status-with-nul"
run "two Locations, named" 1 'Location given twice, as /echo/ok and /echo/other' "$node/raw/two-locations"
run "the same Location twice" 0 '^fetched 8 bytes' "$node/raw/same-location-twice" "$(windows_path "$work/same-location")"
check "the same Location twice is followed" test "$(cat "$work/same-location")" = /echo/ok
run "an interim head's Location" 0 '^fetched 8 bytes' "$node/raw/interim-location" \
  "$(windows_path "$work/interim-location")"
check "an interim head's Location is not followed" test "$(cat "$work/interim-location")" = /echo/ok
check "none of these left a temporary file" test -z "$(find "$work" -name 'fet*.tmp')"

if [[ $failures -ne 0 ]]; then
  echo "$failures failed"
  exit 1
fi
echo "every case passed"
