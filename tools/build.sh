# Sourced by the project's commands: installs what is missing, then
# configures and builds into $build (default: build/ in the source tree).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VANTLE_BUILD_DIR:-$root/build}

"$root/tools/install-deps.sh"
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build"
