#!/usr/bin/env bash
# Starts the shared server with a PostgreSQL of its own:
#   scripts/server.sh [--data DIR] [--port N] [more lumapip-server options]
# The first time, makes a PostgreSQL cluster in DIR/postgres (initdb; as root through
# `runuser -u postgres`, since PostgreSQL refuses to run as root). Each time, starts it on a
# Unix socket inside that folder (no TCP port), lets the server create its tables, and runs
# lumapip-server in the foreground with the development identity provider on. PostgreSQL is
# stopped by its pid when the server ends (Ctrl-C or SIGTERM).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

data="$source_dir/server-data"
port=8080
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    *) extra+=("$1"); shift ;;
  esac
done

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target lumapip-server

pg_bin=/usr/lib/postgresql/15/bin
cluster="$data/postgres"
mkdir -p "$data" "$data/keys"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres --)
  chown postgres "$data"
fi
if [ ! -f "$cluster/PG_VERSION" ]; then
  echo "server: making a PostgreSQL cluster in $cluster"
  mkdir -p "$cluster"
  [ "$(id -u)" -eq 0 ] && chown postgres "$cluster"
  "${as_owner[@]}" "$pg_bin/initdb" -D "$cluster" -U lumapip --auth=trust --encoding=UTF8 --locale=C >/dev/null
fi
pg_port=5432
"${as_owner[@]}" "$pg_bin/pg_ctl" -w -D "$cluster" -l "$cluster/postgres.log" \
  -o "-p $pg_port -k $cluster -c listen_addresses='' -c wal_level=logical -c max_slot_wal_keep_size=4GB" \
  start >/dev/null
postmaster=$(head -1 "$cluster/postmaster.pid")
stop_postgres() { kill -INT "$postmaster" 2>/dev/null || true; }
trap stop_postgres EXIT

connection="host=$cluster port=$pg_port user=lumapip dbname=postgres"
echo "server: PostgreSQL is up (pid $postmaster); the tree is at http://127.0.0.1:$port/.json"
# Not exec: the trap must stop PostgreSQL when the server ends.
build/lumapip-server --port "$port" --postgres "$connection" --rules "$source_dir/server/rules.json" \
  --keys "$data/keys" --dev-identity-provider --log "$data/server.log" "${extra[@]}" &
server_pid=$!
trap 'kill -TERM "$server_pid" 2>/dev/null || true' INT TERM
wait "$server_pid" || true
wait "$server_pid" 2>/dev/null || true
