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
# The cases that wait out the receive time-out write their files apart, so
# that no other case finds their temporary files.
waits=$(mktemp -d)
trap 'rm -rf "$work" "$waits"' EXIT
nginx=http://127.0.0.1:$VANTLE_NGINX_PORT node=http://127.0.0.1:$VANTLE_NODE_PORT
www=$VANTLE_HTTP_ROOT_UNIX
failures=0

# Wine maps the Unix root to drive Z:.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

# judge NAME EXPECTED_CODE MESSAGE_PATTERN CODE FOLDER: checks a finished
# run of fetch, whose outputs are FOLDER/stdout and FOLDER/stderr.crlf: its
# exit code, that standard error matches the pattern, and that no message
# shows a library's class name (http.closed[...]) instead of words.
judge() {
  local name=$1 expected=$2 pattern=$3 code=$4 output=$5
  tr -d '\r' <"$output/stderr.crlf" >"$output/stderr"  # messages end in CR LF
  # A crash fails the case whatever the exit code: Wine may end a crashed
  # program with 0, or with the very code a case expects.
  if [[ $code -ne $expected ]] || ! grep -Eaq -- "$pattern" "$output/stderr" "$output/stdout" ||
     grep -q '^wine-run: the program crashed' "$output/stderr" ||
     grep -Eaq '(^|[^a-z])(http|internet|translate)\.[a-z_.]*\[' "$output/stderr"; then
    echo "FAILED: $name: exit code $code (expected $expected); output:"
    cat "$output/stderr" "$output/stdout" | head -c 2000 || true  # a long output must not end the script
    failures=$((failures + 1))
  fi
}

# run NAME EXPECTED_CODE MESSAGE_PATTERN ARGUMENTS...: runs fetch and judges
# it; its outputs stay in $work/stdout and $work/stderr.
run() {
  local name=$1 expected=$2 pattern=$3 code=0
  shift 3
  "$wine_run" --crash-check "$prefix" "$fetch" "$@" >"$work/stdout" 2>"$work/stderr.crlf" </dev/null || code=$?
  judge "$name" "$expected" "$pattern" "$code" "$work"
}

# start NAME EXPECTED_CODE MESSAGE_PATTERN ARGUMENTS...: run() in the
# background, for the cases that wait out the 30-second receive time-out:
# all started at once, so that the test waits once; finish_started waits
# for them and judges each. Their files belong in $waits.
started=0 started_pids=()
start() {
  local case=$waits/case.$started
  mkdir "$case"
  printf '%s\n' "$1" "$2" "$3" >"$case/expected"
  shift 3
  { local code=0
    "$wine_run" --crash-check "$prefix" "$fetch" "$@" >"$case/stdout" 2>"$case/stderr.crlf" </dev/null || code=$?
    echo "$code" >"$case/code"; } &
  started_pids+=($!)
  started=$((started + 1))
}
finish_started() {
  local i pid lines
  for pid in "${started_pids[@]}"; do wait "$pid" || true; done
  for ((i = 0; i < started; i++)); do
    mapfile -t lines <"$waits/case.$i/expected"
    judge "${lines[0]}" "${lines[1]}" "${lines[2]}" "$(cat "$waits/case.$i/code")" "$waits/case.$i"
  done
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

# Where the server went silent, said in words, and a body that is not
# kept ending by its status.
node_server=127.0.0.1:$VANTLE_NODE_PORT
silence=30
start "a server that never answers" 1 "^fetch: timed out: $node_server sent no status line for $silence seconds\$" \
  "$node/silent"
start "a status line cut by silence" 1 "^fetch: timed out: $node_server sent no status line for $silence seconds\$" \
  "$node/stall/status-line"
start "silence in the head" 1 "^fetch: $node_server went silent for $silence seconds in the middle of the response's head\$" \
  "$node/stall/head" "$(windows_path "$waits/head")"
echo "the file that was there" >"$waits/length"
start "silence in a body with a length" 1 \
  "^fetch: $node_server went silent for $silence seconds in the body, after 1000 of 2000 bytes\$" \
  "$node/stall/length" "$(windows_path "$waits/length")"
start "a chunked body that stalls" 1 \
  "^fetch: $node_server went silent for $silence seconds in the middle of a chunked body, after 1000 bytes\$" \
  "$node/stalled-body/chunked" "$(windows_path "$waits/stalled-chunks")"
start "a body without a length that stalls" 1 \
  "^fetch: $node_server went silent for $silence seconds after 1000 bytes of a body without a length, instead of closing the connection; the body may be incomplete\$" \
  "$node/stalled-body" "$(windows_path "$waits/stalled")"
start "silence in an error's body" 3 \
  "^fetch: the server answered with status 404, and then $node_server went silent for $silence seconds in the body, after 1000 of 2000 bytes\$" \
  "$node/stall/error" "$(windows_path "$waits/error")"
start "silence in an error's body without a length" 3 \
  "^fetch: the server answered with status 500, and then $node_server went silent for $silence seconds after 1000 bytes of a body without a length" \
  "$node/stall/error-unframed"
echo "the file that was there" >"$waits/error-kept"
start "silence in an error's body that is kept" 3 "^fetch: the server answered with status 404, and then $node_server went silent" \
  --keep-error-body "$node/stall/error" "$(windows_path "$waits/error-kept")"
start "silence in a redirect's body" 1 \
  "^fetch: the server answered 301 \\(a redirect\\), and then $node_server went silent for $silence seconds in the body, after 1000 of 2000 bytes; the redirect is not followed\$" \
  "$node/stall/redirect" "$(windows_path "$waits/redirect")"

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
  "^fetch: the response of 127.0.0.1:$VANTLE_NODE_PORT cannot be read: a CR without LF after: HTTP/1.1 200 OK\$" \
  "$node/raw/bare-cr" "$(windows_path "$work/bare-cr")"
check "a CR without LF leaves no file" test ! -e "$work/bare-cr"
run "a folded header" 0 '^X-Long: a b$' --verbose "$node/raw/folded" "$(windows_path "$work/folded")"
check "a folded header leaves the body alone" test "$(cat "$work/folded")" = hello
run "a header line without a colon" 1 'cannot be read: Server test$' \
  "$node/raw/no-colon" "$(windows_path "$work/no-colon")"
check "a line without a colon leaves no file" test ! -e "$work/no-colon"
# The echo route answers the target it was asked for: any other target
# than /echo/ok shows in the file.
run "a Location between a tab and spaces" 0 '^fetched 8 bytes' "$node/raw/tab-location" "$(windows_path "$work/tab")"
check "a Location between a tab and spaces is requested bare" test "$(cat "$work/tab")" = /echo/ok
run "a space before a header's colon" 1 'cannot be read: Transfer-Encoding : chunked$' \
  "$node/raw/spaced-name" "$(windows_path "$work/spaced-name")"
check "a space before a header's colon leaves no file" test ! -e "$work/spaced-name"
run "a status above 599" 3 '^fetch: the server answered with status 600$' "$node/raw/status-600" \
  "$(windows_path "$work/status-600")"
check "a status above 599 leaves no file" test ! -e "$work/status-600"
run "a status below 100" 3 '^fetch: the server answered with status 99$' "$node/raw/status-099" \
  "$(windows_path "$work/status-099")"
check "a status below 100 leaves no file" test ! -e "$work/status-099"
run "a 101 never asked for" 1 'cannot be read: 101 Switching Protocols' \
  "$node/raw/unasked-101" "$(windows_path "$work/unasked-101")"
check "a 101 never asked for leaves no file" test ! -e "$work/unasked-101"
# A 304 has no body whatever its length says, and it is not the file.
run "a 304 with a length" 3 '^fetch: the server answered with status 304, which is not the file$' \
  "$node/raw/not-modified" "$(windows_path "$work/not-modified")"
check "a 304 leaves no file" test ! -e "$work/not-modified"
run "a negative length" 1 'cannot be read: Content-Length is no decimal number below 2\^64: -6$' \
  "$node/raw/negative-length" "$(windows_path "$work/negative-length")"
check "a negative length leaves no file" test ! -e "$work/negative-length"
run "a status of one digit" 1 'cannot be read: HTTP/1.1 2 OK$' \
  "$node/raw/short-status" "$(windows_path "$work/short-status")"
check "a status of one digit leaves no file" test ! -e "$work/short-status"
run "a 204 and stray bytes" 0 '^fetched 0 bytes' "$node/raw/no-content" "$(windows_path "$work/no-content")"
check "a 204 gives an empty file" test -e "$work/no-content" -a ! -s "$work/no-content"
run "two different lengths" 1 'cannot be read: Content-Length given twice, as 5 and 6$' \
  "$node/raw/two-lengths" "$(windows_path "$work/two-lengths")"
check "two different lengths leave no file" test ! -e "$work/two-lengths"
run "a length that is no number" 1 'cannot be read: Content-Length is no decimal number below 2\^64: crap$' \
  "$node/raw/crap-length"
run "a chunk extension after a space" 1 \
  "^fetch: 127.0.0.1:$VANTLE_NODE_PORT used a chunk extension, which this client does not read\$" \
  "$node/raw/spaced-chunk-extension"
# URLs are checked before anything is sent.
run "no scheme, :// in the query" 0 '^fetched 3145851 bytes' "127.0.0.1:$VANTLE_NGINX_PORT/medium.bin?next=http://y"
run "no scheme, a name, :// in the query" 0 '^fetched 3145851 bytes' \
  "localhost:$VANTLE_NGINX_PORT/medium.bin?next=http://y"
run "no scheme, a name and a port" 1 "^fetch: connection refused by localhost:$unused\$" "localhost:$unused/x"
run "a port above 65535" 2 '^fetch: the port "65616" is not a number from 1 to 65535$' "http://127.0.0.1:65616/"
run "port 0" 2 '^fetch: the port "0" is not a number from 1 to 65535$' "http://127.0.0.1:0/"
run "a user name" 2 '^fetch: user names in URLs are not supported$' "http://user@127.0.0.1/"
run "a user name and a password" 2 '^fetch: user names in URLs are not supported$' "http://user:secret@127.0.0.1/"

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
# Only 200, 203 and 204 are the file: any other final status that is not a
# followed redirect ends with 3 and leaves FILE as it was, though the
# server's answer names a Location and a body. /status/N answers "body of N".
for status in 201 202 205 206 300 304 305 306 399; do
  echo "the file that was there" >"$work/kept"
  run "status $status" 3 "^fetch: the server answered with status $status, which is not the file\$" \
    "$node/status/$status" "$(windows_path "$work/kept")"
  check "status $status leaves the file as it was" grep -qx 'the file that was there' "$work/kept"
done
run "status 206 to standard output" 3 '^fetch: the server answered with status 206, which is not the file$' \
  "$node/status/206"
check "status 206 writes nothing to standard output" test ! -s "$work/stdout"
echo "the file before" >"$work/kept"
run "status 206 with --keep-error-body" 3 '^fetch: the server answered with status 206, which is not the file$' \
  --keep-error-body "$node/status/206" "$(windows_path "$work/kept")"
check "--keep-error-body keeps no body of a status that is no error" test "$(cat "$work/kept")" = "the file before"
run "status 206 with --keep-error-body to standard output" 3 \
  '^fetch: the server answered with status 206, which is not the file$' --keep-error-body "$node/status/206"
check "--keep-error-body writes no 206's body to standard output" test ! -s "$work/stdout"
run "status 203" 0 '^fetched 11 bytes' "$node/status/203" "$(windows_path "$work/kept")"
check "the body of status 203 is the file" test "$(cat "$work/kept")" = "body of 203"
# A body that is not kept and is cut still ends by its status.
echo "the file that was there" >"$work/kept"
run "an error's body cut short" 3 \
  '^fetch: the server answered with status 404, and then the body was cut short after 5 of 100 bytes$' \
  "$node/raw/error-cut" "$(windows_path "$work/kept")"
run "an error's body cut short, kept" 3 '^fetch: the server answered with status 404, and then the body was cut' \
  --keep-error-body "$node/raw/error-cut" "$(windows_path "$work/kept")"
check "a cut error body leaves the file as it was" grep -qx 'the file that was there' "$work/kept"
run "a redirect's body cut short" 1 \
  '^fetch: the server answered 302 \(a redirect\), and then the body was cut short after 5 of 100 bytes; the redirect is not followed$' \
  "$node/raw/redirect-cut" "$(windows_path "$work/redirect-cut")"
check "a cut redirect body leaves no file" test ! -e "$work/redirect-cut"

# URLs read whole: an IP literal is the host, an empty port the default,
# dot segments go, and a host that no lookup should see is refused before
# connecting.
run "an IPv6 address" 2 '^fetch: IPv6 addresses are not supported: \[::1\]$' "http://[::1]:$VANTLE_NODE_PORT/f"
run "an IPv6 address in a redirect" 1 \
  "^fetch: cannot follow the redirect to http://\\[::1\\]:8080/f: IPv6 addresses are not supported: \\[::1\\]\$" \
  "$node/location/x?http%3A%2F%2F%5B%3A%3A1%5D%3A8080%2Ff"
run "dot segments on the command line" 0 '^fetched 10 bytes' "$node/echo/hello/../here" "$(windows_path "$work/target")"
check "dot segments are not sent" fetched_target "/echo/here"
run "a host with a space" 2 '^fetch: invalid host name "a b": it holds a space$' "http://a b/x"
run "a host with DEL" 2 '^fetch: invalid host name "a\?b": it holds the control byte 0x7f$' $'http://a\x7fb/'
run "a host with an escape sequence" 2 '^fetch: invalid host name "a\?\[2jb": it holds the control byte 0x1b$' \
  $'http://a\x1b[2Jb/'
run "a host with brackets" 2 "^fetch: invalid host name \"a\\[b\\]\": it holds a '\\[' outside an IPv6 address\$" \
  "http://a[b]/"
run "a host with a '%' escape" 2 "^fetch: invalid host name \"ex%61mple.com\": it holds a '%'" "http://ex%61mple.com/"
run "a host beyond ASCII" 2 '^fetch: invalid host name "caf\?.example": it holds the byte 0xe9, and a host name is ASCII$' \
  "http://café.example/"
run "a host with a space in a redirect" 1 \
  '^fetch: cannot follow the redirect to http://a b/x: invalid host name "a b": it holds a space$' \
  "$node/location/x?http%3A%2F%2Fa%20b%2Fx"
# An empty port is 80. A server of the test's own listens there, when this
# machine lets it, and answers the request target and the Host it was sent.
python3 - "$work/port80.ready" >"$work/port80.log" 2>&1 <<'PYTHON' &
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    server.bind(("127.0.0.1", 80))
except OSError as error:
    sys.exit(f"cannot listen on port 80: {error}")
server.listen(2)
open(sys.argv[1], "w").close()
server.settimeout(60)
for _ in range(2):
    connection, _ = server.accept()
    connection.settimeout(10)
    head = b""
    while b"\r\n\r\n" not in head and len(head) < 65536:
        piece = connection.recv(4096)
        if not piece:
            break
        head += piece
    lines = head.decode("latin-1").split("\r\n")
    words = lines[0].split(" ")
    hosts = [line.split(":", 1)[1].strip() for line in lines[1:] if line.lower().startswith("host:")]
    body = f"{words[1] if len(words) > 1 else ''} {' '.join(hosts)}".encode("latin-1")
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    connection.close()
PYTHON
port80=$!
for _ in $(seq 100); do
  [[ -e $work/port80.ready ]] && break
  kill -0 "$port80" 2>/dev/null || break
  sleep 0.1
done
if [[ -e $work/port80.ready ]]; then
  run "an empty port" 0 '^fetched 12 bytes' "http://127.0.0.1:/x" "$(windows_path "$work/target")"
  check "an empty port is port 80" fetched_target "/x 127.0.0.1"
  run "an empty port in a redirect" 0 '^fetched 12 bytes' "$node/location/x?http%3A%2F%2F127.0.0.1%3A%2Fy" \
    "$(windows_path "$work/target")"
  check "an empty port in a redirect is port 80" fetched_target "/y 127.0.0.1"
else
  echo "note: the empty port's cases skipped: $(cat "$work/port80.log")"
fi
kill "$port80" 2>/dev/null || true
wait "$port80" 2>/dev/null || true

# Nothing a server sends reaches the console raw: header values and a
# Location show control bytes as '?'.
no_control_bytes() { ! LC_ALL=C grep -aqP '[\x00-\x09\x0b-\x1f\x7f]' "$@"; }
run "a header with escape sequences" 0 '^X-Evil: \?\]0;pwned\?\?\[2J$' --verbose "$node/raw/evil-header" \
  "$(windows_path "$work/evil")"
check "a header's escape sequences stay off the console" no_control_bytes "$work/stderr" "$work/stdout"
run "a Location with escape sequences" 0 "^redirected \\(302\\) to $node/echo/\\?\\]0;pwned\\?\$" --verbose \
  "$node/location/x?%2Fecho%2F%1B%5D0%3Bpwned%07" "$(windows_path "$work/target")"
check "a Location's escape sequences stay off the console" no_control_bytes "$work/stderr" "$work/stdout"
check "a Location's escape sequences are escaped in the request" fetched_target "/echo/%1b]0;pwned%07"

# The cases that waited out the time-out, and what they left.
finish_started
check "silence in a body leaves the file as it was" grep -qx 'the file that was there' "$waits/length"
check "silence in a kept error body leaves the file as it was" grep -qx 'the file that was there' "$waits/error-kept"
for left in head stalled-chunks stalled error redirect; do
  check "silence leaves no file ($left)" test ! -e "$waits/$left"
done
check "no download that waited left a temporary file" test -z "$(find "$waits" -name 'fet*.tmp')"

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
