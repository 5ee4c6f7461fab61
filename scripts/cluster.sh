#!/usr/bin/env bash
# A database that fails over, and servers that follow it, on this machine:
#   scripts/cluster.sh [--data DIR] [--servers N] [--failover-test]
#
# Starts a pg_auto_failover monitor, a PostgreSQL primary and a synchronous standby (each node
# under its own pg_autoctl keeper, which the monitor tells when to promote), then N (2 by
# default) lumapip-servers that connect with one multi-host connection string naming both
# nodes with target_session_attrs=read-write, so every connection they make goes to whichever
# node is the primary now. A write is answered only once the standby has it too (synchronous
# commit), so a failover loses no answered write.
#
# Every port is one the system has free when the script starts (printed as each piece comes
# up). Everything listens on 127.0.0.1 only and trusts local connections without TLS: this is
# for trying failover on one machine, not a deployment. Runs in the foreground
# until Ctrl-C or SIGTERM, then stops every process it started, by its pid.
#
# --failover-test runs tools/failover-check.py against the servers instead: 20 clients write,
# a stream on every server listens, and the primary's keeper and postmaster are killed; the
# check reports how long writes were refused, and fails when an answered write is lost, an
# event is repeated or a stream does not resume. It takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

data="$source_dir/build/cluster"
servers=2
failover_test=0
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data="$2"; shift 2 ;;
    --servers) servers="$2"; shift 2 ;;
    --failover-test) failover_test=1; shift ;;
    *) echo "cluster: unknown option $1" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
bash scripts/apt-install.sh cluster postgresql-15-auto-failover pg-auto-failover-cli
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target lumapip-server

pg_bin=/usr/lib/postgresql/15/bin
rm -rf "$data"
mkdir -p "$data/keys"
as_owner=(env)
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres -- env)
  chown -R postgres "$data"
fi
# pg_autoctl keeps each node's settings under XDG_CONFIG_HOME and XDG_DATA_HOME.
autoctl=("${as_owner[@]}" "PATH=$pg_bin:$PATH" "XDG_CONFIG_HOME=$data/config" "XDG_DATA_HOME=$data/share"
  pg_autoctl)
psql_at() { "${as_owner[@]}" "$pg_bin/psql" -X -q -At -h 127.0.0.1 -p "$1" -d "$2" -c "$3"; }

# Each process started here leads a process group of its own (setsid), so that a keeper, its
# helpers and its postmaster are stopped, or killed, together by the group's id.
pids=()
start_group() {
  setsid "$@" &
  pids+=($!)
}
stop_all() {
  trap - EXIT INT TERM
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM -- "-${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
}
trap stop_all EXIT
trap 'exit 130' INT TERM

wait_for() {  # seconds, description, command...
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 5))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  echo "cluster: $what did not happen within ${seconds}s (logs in $data)" >&2
  exit 1
}

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
base=$(free_port)
node_ports=(unused "$(free_port)" "$(free_port)")
common=(--auth trust --no-ssl --hostname 127.0.0.1 --listen 127.0.0.1)
echo "cluster: the monitor on port $base"
"${autoctl[@]}" create monitor --pgdata "$data/monitor" --pgport "$base" "${common[@]}" >"$data/monitor.log" 2>&1
start_group "${autoctl[@]}" run --pgdata "$data/monitor" >>"$data/monitor.log" 2>&1
wait_for 30 "the monitor starting" psql_at "$base" pg_auto_failover "SELECT 1"
# A node that stops answering is given up after about 3 s (20 s by default), and the standby
# promoted 5 s after the primary was told to stand down without answering (30 s by default).
# Waiting less loses nothing answered: a primary cut off yet still running cannot commit
# without its synchronous standby, which follows it no more once promoted.
for setting in health_check_period=1000 health_check_timeout=1000 health_check_max_retries=1 \
  health_check_retry_delay=500 node_considered_unhealthy_timeout=3000 primary_demote_timeout=5000; do
  psql_at "$base" pg_auto_failover "ALTER SYSTEM SET pgautofailover.${setting%%=*} = ${setting#*=}" >/dev/null
done
psql_at "$base" pg_auto_failover "SELECT pg_reload_conf()" >/dev/null
monitor_uri="postgres://autoctl_node@127.0.0.1:$base/pg_auto_failover?sslmode=disable"

node_is() {  # port, "f" for a primary, "t" for a standby
  [ "$(psql_at "$1" lumapip "SELECT pg_is_in_recovery()")" = "$2" ]
}
# The change feed decodes the log: logical level, and a slot and a sender for every server.
logical_settings="wal_level = logical
max_replication_slots = 32
max_wal_senders = 32
max_slot_wal_keep_size = '4GB'"

keepers=()
for n in 1 2; do
  port=${node_ports[n]}
  echo "cluster: node $n on port $port"
  if [ "$n" -eq 1 ]; then
    "${autoctl[@]}" create postgres --pgdata "$data/node$n" --pgport "$port" --dbname lumapip --name "node$n" \
      --monitor "$monitor_uri" "${common[@]}" >"$data/node$n.log" 2>&1
    "${as_owner[@]}" sh -c "printf '%s\n' \"\$1\" >> '$data/node$n/postgresql.conf'" _ "$logical_settings"
    start_group "${autoctl[@]}" run --pgdata "$data/node$n" >>"$data/node$n.log" 2>&1
    keepers[n]=${pids[-1]}
    wait_for 60 "node 1 becoming the primary" node_is "$port" f
  else
    # The standby is copied from the primary, its settings with it.
    start_group "${autoctl[@]}" create postgres --pgdata "$data/node$n" --pgport "$port" --dbname lumapip \
      --name "node$n" --monitor "$monitor_uri" "${common[@]}" --run >"$data/node$n.log" 2>&1
    keepers[n]=${pids[-1]}
    wait_for 90 "node 2 following as a standby" node_is "$port" t
  fi
done
sync_names() { [ -n "$(psql_at ${node_ports[1]} lumapip "SHOW synchronous_standby_names")" ]; }
wait_for 60 "the standby becoming synchronous" sync_names
echo "cluster: node 1 is the primary, node 2 its synchronous standby ($(psql_at ${node_ports[1]} lumapip \
  "SHOW synchronous_standby_names"))"

connection="host=127.0.0.1,127.0.0.1 port=${node_ports[1]},${node_ports[2]} user=postgres dbname=lumapip \
target_session_attrs=read-write connect_timeout=2"
rules="$source_dir/server/rules.json"
if [ "$failover_test" -eq 1 ]; then
  rules="$data/open-rules.json"
  echo '{"rules": {".read": true, ".write": true}}' >"$rules"
fi
urls=()
for i in $(seq "$servers"); do
  port=$(free_port)
  start_group "${as_owner[@]}" "$source_dir/build/lumapip-server" --port "$port" --postgres "$connection" \
    --rules "$rules" --keys "$data/keys" --dev-identity-provider --log "$data/server$i.log"
  urls+=("http://127.0.0.1:$port")
  healthy() { curl -sf "http://127.0.0.1:$1/healthz"; }
  wait_for 30 "server $i answering" healthy "$port"
  echo "cluster: server $i at http://127.0.0.1:$port/.json"
done

if [ "$failover_test" -eq 1 ]; then
  killed_at="$data/killed-at"
  start_group /usr/bin/python3 tools/failover-check.py --clients 20 --seconds 50 --killed-at "$killed_at" "${urls[@]}"
  check=${pids[-1]}
  sleep 8
  for n in 1 2; do
    if node_is "${node_ports[n]}" f; then
      postmaster=$(head -1 "$data/node$n/postmaster.pid")
      echo "cluster: killing node $n's keeper and its postmaster ($postmaster)"
      date +%s.%N >"$killed_at"
      kill -KILL -- "-${keepers[$n]}" 2>/dev/null || true
      kill -KILL "$postmaster" 2>/dev/null || true
      break
    fi
  done
  status=0
  wait "$check" || status=$?
  echo "cluster: after the failover: $("${autoctl[@]}" show state --pgdata "$data/monitor" 2>/dev/null | tail -2 | tr -s ' ')"
  exit "$status"
fi
echo "cluster: up; Ctrl-C stops it"
wait
