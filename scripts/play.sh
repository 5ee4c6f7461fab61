#!/usr/bin/env bash
# Installs what is missing, builds, and opens the game's window with the built-in settings.
# Extra arguments go to the game (for example --data-dir DIR, --scene GameScene, or
# --headless --script FILE for a run without a window).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target lumapip lumapip_assets

headless=0
for argument in "$@"; do
  if [ "$argument" = "--headless" ]; then headless=1; fi
done

if [ "$headless" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: there is no display here (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "play: running the window on a virtual display with xvfb-run; nothing will be seen." >&2
    echo "play: take pictures of it with --script and the console's 'screenshot FILE' command." >&2
    exec xvfb-run -a -s "-screen 0 720x1280x24" build/lumapip "$@"
  fi
  echo "play: to play, run this on a desktop; to run it here without one, install Xvfb" >&2
  echo "play: (sudo apt-get install xvfb xauth) or use: scripts/play.sh --headless" >&2
  exit 1
fi
exec build/lumapip "$@"
