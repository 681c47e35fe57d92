#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (fuzz/fuzz_*.cpp).
#   scripts/fuzz.sh                  every target for 60 seconds
#   scripts/fuzz.sh 10               every target for 10 seconds (the quick run for CI)
#   scripts/fuzz.sh 3600 cp932 pmpath  only the named targets
# It installs clang when missing, builds the targets in build-fuzz, replays the
# kept crash inputs of fuzz/regressions/<target>/, then fuzzes each target in
# turn on a copy of its seeds fuzz/corpus/<target>/ (build-fuzz/corpus/<target>
# keeps what earlier runs found; the committed seeds never grow). One line per
# target tells executions, crashes and new coverage. Exits non-zero when any
# target crashed or a kept input fails again; the crashing input is left in
# build-fuzz/crashes/<target>/ and the whole output in build-fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds-per-target] [target...]" >&2
  exit 2
fi
[ $# -gt 0 ] && shift

# Each target with the longest input worth trying: a whole album file, a few
# lines of text, a picture header, a small picture, a short message.
declare -A max_len=(
  [albumfile]=4096
  [valuereader]=1024
  [cp932]=1024
  [pngheader]=1024
  [picturedecode]=4096
  [pmpath]=512
  [copydata]=256
)
all_targets=(albumfile valuereader cp932 pngheader picturedecode pmpath copydata)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "unknown target: $t (known: ${all_targets[*]})" >&2; exit 2; }
done

# clang 14 and its runtimes (libFuzzer, the sanitizers) on Debian 12.
ensure_packages "${RUN_PACKAGES[@]}" clang libclang-rt-14-dev

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRUMIKA_FUZZ=ON -DRUMIKA_TESTS=OFF -DRUMIKA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

# The targets write their inputs to files; a memory file system keeps that from
# costing a disk write per input. Removed at exit.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=$build
scratch=$(mktemp -d "$scratch_parent/rumika-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
export TMPDIR=$scratch
# Qt's warnings about bad pictures would fill the logs.
export QT_LOGGING_RULES='*=false'
export UBSAN_OPTIONS=print_stacktrace=1
# Leaks that are the libraries' own (each named, with its reason, in the file).
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0

mkdir -p "$build/logs"
failed=0

# field LOG PATTERN: the number after PATTERN on the last line that has it.
field() {
  grep -o "$2 *[0-9]*" "$1" | tail -n 1 | grep -o '[0-9]*$' || true
}
# first_field LOG PATTERN: the same, on the first line that has it.
first_field() {
  grep -o "$2 *[0-9]*" "$1" | head -n 1 | grep -o '[0-9]*$' || true
}

for t in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$t
  if [ ! -x "$bin" ]; then
    printf '%-12s skipped: not built (see fuzz/CMakeLists.txt)\n' "$t"
    continue
  fi
  log=$build/logs/$t.log
  crashes=$build/crashes/$t
  mkdir -p "$crashes"

  # Every input that once failed must pass before new inputs are tried.
  if [ -d "fuzz/regressions/$t" ] && [ -n "$(ls -A "fuzz/regressions/$t")" ]; then
    if ! "$bin" fuzz/regressions/"$t"/* >"$log" 2>&1; then
      printf '%-12s REGRESSION: a kept input of fuzz/regressions/%s fails again, see %s\n' "$t" "$t" "$log"
      failed=1
      continue
    fi
  fi

  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  cp -n "fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")

  status=0
  "$bin" "$corpus" "${dict[@]}" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
    >"$log" 2>&1 || status=$?

  runs=$(field "$log" 'stat::number_of_executed_units:')
  cov_start=$(first_field "$log" 'INITED cov:')
  cov_end=$(field "$log" 'cov:')
  corp_start=$(grep -o 'INITED .*corp: [0-9]*' "$log" | head -n 1 | grep -o '[0-9]*$' || true)
  corp_end=$(grep -o 'corp: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
  coverage="coverage ${cov_start:-?} -> ${cov_end:-?} edges (+$(( ${cov_end:-0} - ${cov_start:-0} ))), corpus ${corp_start:-?} -> ${corp_end:-?} inputs"
  if [ "$status" -eq 0 ]; then
    printf '%-12s %10s executions, 0 crashes, %s\n' "$t" "${runs:-?}" "$coverage"
  else
    failed=1
    reproducer=$(grep -o 'Test unit written to [^ ]*' "$log" | tail -n 1 | sed 's/Test unit written to //' || true)
    printf '%-12s %10s executions, 1 crash, %s; input: %s, see %s\n' \
      "$t" "${runs:-?}" "$coverage" "${reproducer:-none written}" "$log"
  fi
done
exit "$failed"
