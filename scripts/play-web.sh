#!/usr/bin/env bash
# Builds the web app and the server, and serves the game at /play/ on this machine:
#   scripts/play-web.sh [--port N] [--address A] [--tls-cert FILE --tls-key FILE] [server options]
# PostgreSQL is started as scripts/server.sh does. The address is printed once the page is
# served. A phone on the same network opens https://<this machine>:N/play/ (with --address
# 0.0.0.0 and a certificate: browsers keep the service worker, and so the offline game, to
# https and to localhost).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
port=8080
scheme=http
host=127.0.0.1
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --port) port=${args[$((i + 1))]} ;;
    --tls-cert) scheme=https ;;
    --address) [[ "${args[$((i + 1))]}" =~ ^(0\.0\.0\.0|::)$ ]] || host=${args[$((i + 1))]} ;;
  esac
done
[[ "$host" == *:* ]] && host="[$host]"

bash scripts/build-web.sh
bash scripts/server.sh --play "$source_dir/build-web/play" "$@" &
server=$!
trap 'kill -TERM "$server" 2>/dev/null || true' INT TERM
# server.sh builds the server first: as long as that takes, the page is not there yet.
until curl -ksf -o /dev/null --max-time 5 "$scheme://$host:$port/play/"; do
  kill -0 "$server" 2>/dev/null || { wait "$server"; exit 1; }
  sleep 1
done
echo "play-web: the game is at $scheme://$host:$port/play/ (a phone: $scheme://<this machine's address>:$port/play/; Ctrl-C stops it)"
wait "$server" || true
wait "$server" 2>/dev/null || true
