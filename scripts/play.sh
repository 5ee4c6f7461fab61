#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Extra arguments go to the game
# (for example --data-dir DIR, or --headless --script FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target lumapip lumapip_assets

if [ "$#" -eq 0 ]; then
  # Until the window lands, a short headless run shows the game starting.
  exec build/lumapip --headless
fi
exec build/lumapip "$@"
