#!/usr/bin/env bash
# Builds the release benchmarks, starts what they need (a redis-server on 127.0.0.1 for the
# leaderboard's floor, an nginx on 127.0.0.1 for the file store's), runs every benchmark,
# measures the window's CPU on a still menu under an Xvfb of its own, and prints each hot path
# beside its floor from the same run (bench/pairs.tsv): path | now | floor | ratio. Everything
# it starts it stops by its pid. The shared server's benchmarks start their own PostgreSQL
# cluster (a temporary folder) and lumapip-server processes on 127.0.0.1, and stop them by
# their pids too.
#   scripts/bench.sh [REPETITIONS] [FILTER]    medians of REPETITIONS runs of each benchmark
#                                             (default 3) whose name matches FILTER (a regex;
#                                             default all), e.g. 1 'Server|RedisTopFive'

# The raw results stay in build/bench-results.json and build/bench-window.json.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-3}
filter=${2:-.}

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target lumapip lumapip-server lumapip_bench

pids=()
scratch=$(mktemp -d)
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap stop_all EXIT

# A port nobody listens on, asked of the kernel.
free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_for_port() {
  for _ in $(seq 50); do
    if /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.1)" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "bench: nothing answers on port $1" >&2
  return 1
}

redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no >build/bench-redis.log 2>&1 &
pids+=($!)
wait_for_port "$redis_port"

# nginx as Debian ships it, set up as a static file server is: sendfile, keep-alive without a
# request limit, no access log, a worker per core (the server has a request thread per core).
# It serves the server's own storage folder, and the small tree node's bytes as a static file.
nginx_port=$(free_port)
chmod 755 "$scratch"
printf '%s' '{"Name":"Player 1","Score":1234}' >"$scratch/small.json"
cat >"$scratch/nginx.conf" <<EOF
worker_processes $(nproc);
pid $scratch/nginx.pid;
error_log $scratch/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 10000000;
  types { image/png png; application/json json; }
  client_body_temp_path $scratch/body;
  proxy_temp_path $scratch/proxy;
  fastcgi_temp_path $scratch/fastcgi;
  uwsgi_temp_path $scratch/uwsgi;
  scgi_temp_path $scratch/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location /storage/ { alias $PWD/build/storage/; }
    location = /small.json { alias $scratch/small.json; }
  }
}
EOF
nginx -p "$scratch" -c "$scratch/nginx.conf" -g 'daemon off;' >build/bench-nginx.log 2>&1 &
nginx_pid=$!
pids+=("$nginx_pid")
wait_for_port "$nginx_port"

LUMAPIP_BENCH_REDIS_PORT=$redis_port LUMAPIP_BENCH_NGINX_PORT=$nginx_port LUMAPIP_BENCH_NGINX_PID=$nginx_pid \
  build/lumapip_bench \
  --benchmark_repetitions="$repetitions" --benchmark_filter="$filter" \
  --benchmark_report_aggregates_only=true --benchmark_out=build/bench-results.json --benchmark_out_format=json

# The window on a still menu, under an Xvfb of its own: the share of one core the game's
# process takes over ten seconds, once the menu has settled. Written as a benchmark's result.
window_cpu_percent() {
  : >"$scratch/display"
  Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
  local xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 50); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  DISPLAY=":$(head -n1 "$scratch/display")" SDL_AUDIODRIVER=dummy build/lumapip --data-dir "$scratch/window-data" \
    >/dev/null 2>&1 &
  local game=$!
  pids+=("$game")
  sleep 4
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$game/stat")
  sleep 10
  after=$(awk '{print $14 + $15}' "/proc/$game/stat")
  kill "$game" "$xvfb" 2>/dev/null || true
  wait "$game" "$xvfb" 2>/dev/null || true
  /usr/bin/python3 -c "print(round(($after - $before) / $(getconf CLK_TCK) / 10 * 100, 1))"
}
rm -f build/bench-window.json
if [[ WindowStillMenuCpu =~ $filter ]]; then
  cpu=$(window_cpu_percent)
  printf '{"benchmarks": [{"name": "WindowStillMenuCpu", "run_name": "WindowStillMenuCpu", "run_type": "iteration", "real_time": 10, "time_unit": "s", "cpu_percent_of_a_core": %s}]}\n' \
    "$cpu" >build/bench-window.json
fi

echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); uptime at the end: $(uptime | sed 's/^ *//'); medians of $repetitions runs"
results=(build/bench-results.json)
[ -f build/bench-window.json ] && results+=(build/bench-window.json)
/usr/bin/python3 tools/bench-table.py "${results[@]}" bench/pairs.tsv
