#!/usr/bin/env bash
# Builds, then prints the HTTP client's throughput and memory beside bare
# Winsock loops and the system's own clients (64 MiB from nginx on loopback,
# with a length and chunked, in the test prefix), and the code-page
# conversions beside the system's two-call idiom. Figures only: nothing here
# passes or fails.   ./benchmark.sh [ROUNDS]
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
if [[ -z ${VANTLE_NGINX_PORT:-} ]]; then
  echo "nginx could not be started" >&2
  exit 1
fi

run() { "$root/tools/wine-run" "$build/wine-prefix" "$@"; }
size=$(stat -c %s "$www/bench-64m.bin")
echo "== HTTP, the library as built"
run "$build/benchmarks/http_throughput.exe" 127.0.0.1 "$VANTLE_NGINX_PORT" /bench-64m.bin /chunked/bench-64m.bin "$size" "$rounds"
echo
echo "== HTTP, the library built with receives of 8,192 bytes"
run "$build/benchmarks/http_throughput_receive_8k.exe" 127.0.0.1 "$VANTLE_NGINX_PORT" /bench-64m.bin \
  /chunked/bench-64m.bin "$size" "$rounds"
echo
echo "== Code-page conversion"
run "$build/benchmarks/conversion.exe"
