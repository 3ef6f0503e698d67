#!/usr/bin/env bash
# Downloads one URL with the library's HTTP client (downloader/fetch.cpp),
# run under Wine in the build's prefix:  ./fetch.sh [OPTIONS] URL [FILE]
# (./fetch.sh --help lists the options and the exit codes).
set -euo pipefail
source "$(dirname "$0")/tools/build.sh" >&2
arguments=() positional=0
for argument in "$@"; do
  if [[ $argument != -* ]]; then
    positional=$((positional + 1))
    if [[ $positional -eq 2 ]]; then
      # Wine maps the Unix root to drive Z:.
      target=$(realpath -m "$argument")
      argument="Z:${target//\//\\}"
    fi
  fi
  arguments+=("$argument")
done
exec "$root/tools/wine-run" "$build/wine-prefix" "$build/downloader/fetch.exe" "${arguments[@]}"
