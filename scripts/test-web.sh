#!/usr/bin/env bash
# The browser tests: scripts/test-web.sh [node --test options]
# Installs what is missing (Debian's chromium, node and npm), builds the desktop game and the
# server (build/, as scripts/test.sh does) and the web app (scripts/build-web.sh, its libraries
# cached by version), installs tests/web's npm packages as the lock file pins them
# (puppeteer-core, which downloads no browser) and runs tests/web one file at a time: each
# test starts its own PostgreSQL, server and headless chromium, and stops them by pid.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-6}

bash scripts/install-deps.sh
# Node and npm may come with the machine (a newer Node than Debian's); Debian's fill a gap.
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
bash scripts/apt-install.sh test-web "${missing[@]}"

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target lumapip lumapip-server
JOBS=$jobs bash scripts/build-web.sh

cd tests/web
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1 "$@" .
