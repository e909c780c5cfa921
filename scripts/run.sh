#!/usr/bin/env bash
# Installs what is needed, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Таврель under Xvfb (a virtual screen)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/src/tavrel "$@"
fi
exec build/src/tavrel "$@"
