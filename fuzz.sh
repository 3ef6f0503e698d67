#!/usr/bin/env bash
# Runs the fuzz targets of the portable core under libFuzzer:
#   ./fuzz.sh [SECONDS]          every target for SECONDS each (default 60)
#   ./fuzz.sh TARGET [SECONDS]   one target
# A target is fuzz/NAME.cpp, built natively as fuzz_NAME. Builds them first
# (the native build, build/native, configured as ./check.sh native does),
# then runs each on a working copy of its committed seeds and regression
# inputs (build/fuzz/NAME/corpus), so that a run leaves the repository as it
# was. Targets run side by side, as many at once as there are processors
# (VANTLE_FUZZ_JOBS to choose). Prints each target's executions and
# coverage, and for a failed one (a crash, a sanitizer's report, a failed
# check, a hang) what failed and the input that does it, kept in
# build/fuzz/NAME/; ends with "N passed, N failed", and fails unless all
# passed.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${VANTLE_NATIVE_BUILD_DIR:-$root/build/native}
work=$root/build/fuzz
jobs=${VANTLE_FUZZ_JOBS:-$(nproc)}

usage() {
  echo "usage: ./fuzz.sh [SECONDS] | ./fuzz.sh TARGET [SECONDS]" >&2
  exit 2
}
is_count() { [[ $1 =~ ^[1-9][0-9]*$ ]]; }

chosen=
seconds=60
if [[ $# -ge 1 ]] && ! is_count "$1"; then
  chosen=$1
  shift
fi
if [[ $# -ge 1 ]]; then
  is_count "$1" || usage
  seconds=$1
  shift
fi
[[ $# -eq 0 ]] || usage

"$root/tools/install-deps.sh"
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DVANTLE_NATIVE=ON -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" build.ninja >/dev/null

# The targets: the sources in fuzz/ that the build makes a fuzz_ program of.
built=$(ninja -C "$build" -t targets all | sed -n 's/^fuzz_\([a-z0-9_]*\): phony$/\1/p')
targets=()
for source in "$root"/fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  grep -qx "$name" <<<"$built" && targets+=("$name")
done
if [[ -n $chosen ]]; then
  if ! printf '%s\n' "${targets[@]}" | grep -qx "$chosen"; then
    echo "fuzz.sh: no target named '$chosen'; the targets: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$chosen")
fi
echo "fuzz.sh: building ${#targets[@]} target(s)"
ninja -C "$build" "${targets[@]/#/fuzz_}" >/dev/null

# Runs one target; its log, its reproducer and a one-line result stay in
# build/fuzz/NAME/.
fuzz_one() {
  local name=$1 folder=$work/$1
  rm -rf "$folder"
  mkdir -p "$folder/corpus"
  local seeds
  for seeds in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do
    [[ -d $seeds ]] && cp "$seeds"/* "$folder/corpus/" 2>/dev/null || true
  done
  # Comparisons steer the mutations (value profile), and quick inputs are
  # chosen more often than slow ones; an input slower than 10 s is a hang.
  local options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -use_value_profile=1
                 -entropic_scale_per_exec_time=1 -artifact_prefix="$folder/")
  # A target's dictionary of words, fuzz/NAME.dict, when it has one.
  [[ -f $root/fuzz/$name.dict ]] && options+=(-dict="$root/fuzz/$name.dict")
  local status=0
  (cd "$folder" && "$build/fuzz/fuzz_$name" "${options[@]}" corpus >log 2>&1) || status=$?
  echo "$status" >"$folder/status"
}

echo "fuzz.sh: ${#targets[@]} target(s), $seconds s each, up to $jobs at once"
running=0
for name in "${targets[@]}"; do
  if [[ $running -ge $jobs ]]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
wait

passed=0
failed=0
for name in "${targets[@]}"; do
  folder=$work/$name
  log=$folder/log
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  if [[ $(cat "$folder/status") -eq 0 ]]; then
    result=passed
    passed=$((passed + 1))
  else
    result=failed
    failed=$((failed + 1))
  fi
  printf '%-16s %s  %s executions  %s\n' "$name" "$result" "${executions:-no}" "${coverage:-no coverage}"
  if [[ $result == failed ]]; then
    # What failed: a target's own check says so itself (and then aborts,
    # which libFuzzer reports as a deadly signal); otherwise the
    # sanitizer's or libFuzzer's report. Then where in the project's code.
    if grep -q 'fuzz check failed' "$log"; then
      grep -m 1 'fuzz check failed' "$log" | cut -c 1-600 | sed 's/^/    /'
    else
      grep -m 3 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" |
        sed 's/^/    /' || true
    fi
    grep -m 1 -E '^ *#[0-9]+ .* in .*vantle::' "$log" | sed 's/^ */    at /' || true
    reproducer=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    reproducer=${reproducer#"$root"/}
    echo "    reproducer: ${reproducer:-none written}"
    echo "    log: ${log#"$root"/}"
    echo "    again: ${build#"$root"/}/fuzz/fuzz_$name ${reproducer:-INPUT}"
  fi
done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
