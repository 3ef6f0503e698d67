#!/usr/bin/env bash
# Downloads one URL with the library's HTTP client (downloader/fetch.cpp),
# run under Wine in the build's prefix:  ./fetch.sh URL [FILE]
set -euo pipefail
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: ./fetch.sh URL [FILE]" >&2
  exit 2
fi
source "$(dirname "$0")/tools/build.sh" >&2
arguments=("$1")
if [[ $# -eq 2 ]]; then
  # Wine maps the Unix root to drive Z:.
  target=$(realpath -m "$2")
  arguments+=("Z:${target//\//\\}")
fi
exec "$root/tools/wine-run" "$build/wine-prefix" "$build/downloader/fetch.exe" "${arguments[@]}"
