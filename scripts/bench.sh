#!/usr/bin/env bash
# Builds the release benchmarks, starts what they need (a redis-server on 127.0.0.1 for the
# leaderboard's floor), runs every benchmark, and prints each hot path beside its floor from
# the same run (bench/pairs.tsv): path | now | floor | ratio. Everything it starts it stops by
# its pid. The shared server's benchmarks start their own PostgreSQL cluster (a temporary
# folder) and lumapip-server processes on 127.0.0.1, and stop them by their pids too.
#   scripts/bench.sh [REPETITIONS] [FILTER]    medians of REPETITIONS runs of each benchmark
#                                             (default 3) whose name matches FILTER (a regex;
#                                             default all), e.g. 1 'Server|RedisTopFive'

# The raw results stay in build/bench-results.json.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-3}
filter=${2:-.}

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target lumapip lumapip-server lumapip_bench

# A port nobody listens on, asked of the kernel.
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
redis-server --port "$port" --bind 127.0.0.1 --save '' --appendonly no >build/bench-redis.log 2>&1 &
redis_pid=$!
trap 'kill "$redis_pid" 2>/dev/null || true; wait "$redis_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.1)" 2>/dev/null; then break; fi
  sleep 0.1
done

LUMAPIP_BENCH_REDIS_PORT=$port build/lumapip_bench --benchmark_repetitions="$repetitions" --benchmark_filter="$filter" \
  --benchmark_report_aggregates_only=true --benchmark_out=build/bench-results.json --benchmark_out_format=json

echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load average $(cut -d' ' -f1-3 /proc/loadavg); medians of $repetitions runs"
/usr/bin/python3 tools/bench-table.py build/bench-results.json bench/pairs.tsv
