#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs each for a bounded time on its
# corpus in fuzz/corpus/NAME/ (new inputs found go to build-fuzz/corpus/NAME/, not into the
# repository). A crash stops with its input in build-fuzz/crashes/NAME/.
#   scripts/fuzz.sh [SECONDS] [NAME...]    default 60 s each, every target
#   FUZZ_JOBS=N scripts/fuzz.sh            N targets at a time (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_png fuzz_web_body fuzz_preferences fuzz_settings fuzz_accounts fuzz_tree_files fuzz_tree_records
           fuzz_console_line fuzz_replay_file fuzz_id_token fuzz_rules fuzz_tree_request
           fuzz_server_request)
fi

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target's run; it says how it went and answers non-zero on a crash.
fuzz_one() {
  local name=$1 found=build-fuzz/corpus/$1 crashes=build-fuzz/crashes/$1
  mkdir -p "$found" "$crashes" "fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds} s" >&2
  local status=0
  build-fuzz/fuzz/"$name" "$found" "fuzz/corpus/$name" -max_total_time="$seconds" -max_len=65536 \
    -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$crashes/" -print_final_stats=1 \
    >"build-fuzz/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name FAILED; see build-fuzz/$name.log and $crashes/" >&2
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "build-fuzz/$name.log" | sed "s/^/  $name /" >&2 || true
  return "$status"
}

# Each target is one process on one core: FUZZ_JOBS of them (default two) run at a time.
parallel=${FUZZ_JOBS:-2}
status=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
