#!/usr/bin/env bash
# Builds, then prints the HTTP client's throughput and memory beside bare
# Winsock loops and the system's own clients, each reading at 8 KiB and at
# the client's receive size, keeping the body or dropping it: 64 MiB on
# loopback in the test prefix from nginx (with a length and chunked) and
# from a Node.js server that sends pieces of 1,460 bytes. Then the same with
# the client built for receives of 8 KiB, and the code-page conversions
# beside the system's two-call idiom. Figures only: nothing here passes or
# fails.   ./benchmark.sh [ROUNDS]
set -euo pipefail
rounds=${1:-5}
source "$(dirname "$0")/tools/build.sh"
source "$root/tools/wine-session.sh"
source "$root/tools/http-servers.sh"

www=$build/http-servers/www
mkdir -p "$www"
[[ -s $www/bench-64m.bin ]] || head -c $((64 * 1024 * 1024)) /dev/urandom >"$www/bench-64m.bin"
wine_session_start "$build/wine-prefix"
http_servers_start "$build"
trap 'http_servers_stop; wine_session_stop' EXIT
if [[ -z ${VANTLE_NGINX_PORT:-} || -z ${VANTLE_NODE_PORT:-} ]]; then
  echo "nginx or the Node.js server could not be started" >&2
  exit 1
fi

run() { "$root/tools/wine-run" "$build/wine-prefix" "$@"; }
targets=("$VANTLE_NGINX_PORT" /bench-64m.bin "nginx, Content-Length"
  "$VANTLE_NGINX_PORT" /chunked/bench-64m.bin "nginx, chunked"
  "$VANTLE_NODE_PORT" /pieces/bench-64m.bin "pieces of 1,460 bytes, Content-Length")
echo "== HTTP, the library as built"
run "$build/benchmarks/http_throughput.exe" "$rounds" 127.0.0.1 "${targets[@]}"
echo
echo "== HTTP, the library built with receives of 8,192 bytes"
run "$build/benchmarks/http_throughput_receive_8k.exe" --library-only "$rounds" 127.0.0.1 "${targets[@]}"
echo
echo "== Code-page conversion"
run "$build/benchmarks/conversion.exe"
