#!/usr/bin/env bash
# The web app's benchmarks, in Debian's headless chromium driven by puppeteer-core (the
# browser tests' kit): builds the web app, the server and the desktop game, runs
# bench/web-page-bench.js against a server and PostgreSQL of its own on 127.0.0.1 (both
# stopped by their pids), and prints each figure beside its goal (bench/web-pairs.tsv).
#   scripts/bench-web.sh [RUNS]    medians of RUNS runs of each timing (default 5)
# The raw results stay in build/bench-web.json.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

# The programs, whichever package brought them (a Node.js of another origin has its own npm).
missing=()
for p in chromium npm; do
  command -v "$p" >/dev/null || missing+=("$p")
done
bash scripts/apt-install.sh bench-web "${missing[@]}"
bash scripts/install-deps.sh
JOBS=${JOBS:-4} bash scripts/build-web.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "${JOBS:-4}" --target lumapip lumapip-server
(cd tests/web && npm ci --no-audit --no-fund --silent)

node bench/web-page-bench.js build/bench-web.json "$runs"
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); uptime at the end: $(uptime | sed 's/^ *//'); medians of $runs runs"
/usr/bin/python3 tools/bench-table.py build/bench-web.json bench/web-pairs.tsv
