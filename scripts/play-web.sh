#!/usr/bin/env bash
# Builds the web app and the server, and serves the game at /play/ on this machine:
#   scripts/play-web.sh [--port N] [--address A] [--tls-cert FILE --tls-key FILE] [server options]
# PostgreSQL is started as scripts/server.sh does. A phone on the same network opens
# https://<this machine>:N/play/ (with --address 0.0.0.0 and a certificate: browsers keep the
# service worker, and so the offline game, to https and to localhost).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
port=8080
scheme=http
for arg in "$@"; do
  [ "$arg" = "--tls-cert" ] && scheme=https
done
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[$i]}" = "--port" ] && port=${args[$((i + 1))]}
done

bash scripts/build-web.sh
echo "play-web: open $scheme://127.0.0.1:$port/play/ (a phone: $scheme://<this machine's address>:$port/play/)"
exec bash scripts/server.sh --play "$source_dir/build-web/play" "$@"
