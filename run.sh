#!/usr/bin/env bash
# Builds the project and runs the setup front-end under Wine.
set -euo pipefail
source "$(dirname "$0")/tools/build.sh"
echo "built into $build; the front-end itself is not there yet:"
echo "run ./test.sh for the library's tests"
