#!/usr/bin/env bash
# Holds the code to more than the GCC build that the tests run on: every
# target built again with clang, clang-tidy over every C++ source, and
# every C and C++ source as clang-format writes it (all three LLVM 14's,
# since another version warns, finds and formats differently); then the
# portable core under the address and undefined-behaviour sanitizers, and
# the whole Windows suite again with undefined behaviour trapping.
# `./check.sh` runs every check; `./check.sh NAME...` only those
# named. Stops at the first check that fails, with its findings.
#
# A check is a function check_NAME, listed in `checks`.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
clang_build=${VANTLE_CLANG_BUILD_DIR:-$root/build/clang}
native_build=${VANTLE_NATIVE_BUILD_DIR:-$root/build/native}
ub_build=${VANTLE_UB_BUILD_DIR:-$root/build/ub}
jobs=${VANTLE_CHECK_JOBS:-$(nproc)}

checks=(format native clang tidy ub)
clang_tidy=clang-tidy-14
clang_format=clang-format-14

# Configures `dir` with `settings` (-DNAME=VALUE...) when it has no build
# yet or its cache holds any of them otherwise: a build tree that someone
# configured by hand is brought back to what the check needs. A compiler
# named by its command is cached by its path.
configure() {
  local dir=$1 setting name value cached
  shift
  local stale=
  [[ -f $dir/build.ninja && -f $dir/CMakeCache.txt ]] || stale=yes
  for setting in "$@"; do
    [[ -z $stale ]] || break
    name=${setting#-D}
    value=${name#*=}
    name=${name%%=*}
    cached=$(grep -m1 "^$name:[A-Z]*=" "$dir/CMakeCache.txt" || true)
    cached=${cached#*=}
    [[ $cached == "$value" || $cached == */"$value" ]] || stale=yes
  done
  if [[ -n $stale ]]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  # Brings the compile commands up to date after a change to the build, as
  # a build would; the tidy check alone builds nothing.
  ninja -C "$dir" build.ninja >/dev/null
}

# The clang build's compile commands are also what clang-tidy reads.
configure_clang() {
  configure "$clang_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/clang-i686.cmake" \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVANTLE_WARNINGS_AS_ERRORS=ON
}

# The native build's compile commands are what clang-tidy reads the fuzz
# targets with.
configure_native() {
  configure "$native_build" -DVANTLE_NATIVE=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVANTLE_WARNINGS_AS_ERRORS=ON
}

# Every target built with clang for the same target, its warnings errors.
check_clang() {
  configure_clang
  cmake --build "$clang_build" -j "$jobs" -- --quiet ||
    { echo "check.sh: clang: the build failed" >&2; return 1; }
}

# clang-tidy with the checks of .clang-tidy over every source; any finding
# fails. The Windows sources are read with the clang build's compile
# commands, the fuzz targets (native only) with the native build's. A
# file's findings are printed, only when there are, by one process of its
# own.
check_tidy() {
  configure_clang
  configure_native
  local status=0
  tidy_sources "$clang_build" lib app downloader benchmarks tests || status=$?
  tidy_sources "$native_build" fuzz || status=$?
  if [[ $status -ne 0 ]]; then
    echo "check.sh: tidy: clang-tidy has findings" >&2
    return 1
  fi
}

# clang-tidy over the C++ sources of `folders` with the compile commands of
# `build`.
tidy_sources() {
  local build=$1
  shift
  (cd "$root" && find "$@" -name '*.cpp' -print0 | sort -z |
    xargs -0 -P "$jobs" -n 1 bash -c \
      'report=$("$1" -p "$0" --quiet "$2" 2>&1) && exit 0
       grep -Ev "^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$" <<<"$report"; exit 1' \
      "$build" "$clang_tidy")
}

# Every tracked C and C++ source as clang-format, with .clang-format, would
# write it; the sources that drift are named. Each job prints only names,
# one short write each, so parallel jobs do not mix their output.
check_format() {
  if ! command -v "$clang_format" >/dev/null; then
    echo "check.sh: format: $clang_format is not installed" >&2
    return 1
  fi
  local drifted
  drifted=$(cd "$root" && git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.c' |
    xargs -0 -r -P "$jobs" -n 8 sh -c \
      'for file; do "$0" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"; done' \
      "$clang_format" | sort)
  if [[ -n $drifted ]]; then
    echo "check.sh: format: not as $clang_format writes them ($clang_format -i FILE...):" >&2
    sed 's/^/  /' <<<"$drifted" >&2
    return 1
  fi
}

# The portable core and its tests built for this machine under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (cmake/native.cmake: no recovery, the first report ends the program), and
# run. A failing test fails the check, and so does any report at all: the
# sanitizers write their reports to files, printed here, so that one from a
# process whose exit status no test reads still counts.
check_native() {
  configure_native
  cmake --build "$native_build" -j "$jobs" -- --quiet ||
    { echo "check.sh: native: the build failed" >&2; return 1; }
  local reports status=0
  reports=$(mktemp -d)
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    ctest --test-dir "$native_build" --output-on-failure -j "$jobs" || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    echo "check.sh: native: sanitizer reports:" >&2
    cat "$reports"/* >&2
    status=1
  fi
  rm -rf "$reports"
  if [[ $status -ne 0 ]]; then
    echo "check.sh: native: the portable core's tests failed" >&2
    return 1
  fi
}

# The whole Windows suite again, in both prefixes, built with clang so that
# undefined behaviour traps and the standard containers check their bounds
# (VANTLE_TRAP_UNDEFINED): a trap is a crash, which fails its test. The
# test command builds the tree and runs it as it runs build/.
check_ub() {
  configure "$ub_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/clang-i686.cmake" \
    -DVANTLE_WARNINGS_AS_ERRORS=ON -DVANTLE_TRAP_UNDEFINED=ON
  VANTLE_BUILD_DIR=$ub_build "$root/test.sh" ||
    { echo "check.sh: ub: the suite failed under the undefined-behaviour traps" >&2; return 1; }
}

selected=("$@")
[[ ${#selected[@]} -gt 0 ]] || selected=("${checks[@]}")
for name in "${selected[@]}"; do
  if ! declare -F "check_$name" >/dev/null; then
    echo "check.sh: no check named '$name'; the checks: ${checks[*]}" >&2
    exit 2
  fi
done

"$root/tools/install-deps.sh"
for name in "${selected[@]}"; do
  echo "check.sh: $name"
  started=$SECONDS
  "check_$name"
  echo "check.sh: $name passed in $((SECONDS - started)) s"
done
echo "check.sh: passed: ${selected[*]}"
