#!/usr/bin/env bash
# Runs a command as under a screen reader: its own session bus with the accessibility bus, an
# AT-SPI client listening to every event (scripts/atspi-listener.py), Qt's accessibility bridge
# forced on, on an Xvfb display.
#   scripts/with-assistive-tech.sh build/bench/bench_window
# Needs at-spi2-core, dbus-x11, gir1.2-atspi-2.0, python3-gi, xvfb (scripts/setup.sh).
set -euo pipefail
if [ -z "${TAVREL_AT_INNER:-}" ]; then
  exec dbus-run-session -- env TAVREL_AT_INNER=1 "$0" "$@"
fi
here="$(cd "$(dirname "$0")" && pwd)"
ready="$(mktemp)"
/usr/bin/python3 "$here/atspi-listener.py" >"$ready" 2>/dev/null &
listener=$!
trap 'kill "$listener" 2>/dev/null || true; rm -f "$ready"' EXIT
for _ in $(seq 100); do
  grep -q ready "$ready" && break
  sleep 0.1
done
grep -q ready "$ready" || { echo "the AT-SPI listener did not start" >&2; exit 1; }
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb xvfb-run -a "$@"
