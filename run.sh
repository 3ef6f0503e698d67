#!/usr/bin/env bash
# Builds the project and shows the setup front-end at work under Wine.
set -euo pipefail
source "$(dirname "$0")/tools/build.sh"
exec "$root/tools/demo.sh" "$build"
