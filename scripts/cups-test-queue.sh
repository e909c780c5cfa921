#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and adds the cups-pdf print queue that the
# label printing tests print to. Safe to run again. Prints the folder where the queue writes PDFs.
set -euo pipefail
QUEUE="${TAVREL_TEST_QUEUE:-tavrel-pdf}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
  echo "cups-test-queue: CUPS is not installed; printing tests will be skipped" >&2
  exit 0
fi

# The scheduler: no systemd here, so start the daemon itself and wait for its socket.
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $SUDO cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
  done
fi
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  echo "cups-test-queue: the CUPS scheduler did not start" >&2
  exit 1
fi

# The queue: a cups-pdf printer with the driver's own PPD.
if ! lpstat -v "$QUEUE" >/dev/null 2>&1; then
  ppd="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')"
  if [ -z "$ppd" ]; then
    echo "cups-test-queue: no cups-pdf driver found (printer-driver-cups-pdf)" >&2
    exit 1
  fi
  $SUDO lpadmin -p "$QUEUE" -v cups-pdf:/ -m "$ppd" -E
fi
$SUDO cupsenable "$QUEUE" 2>/dev/null || true
$SUDO cupsaccept "$QUEUE" 2>/dev/null || true

# Where cups-pdf writes: the "Out" setting (with ${HOME} of the submitting user), else its default.
out="$(awk '$1 == "Out" {print $2}' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n1)"
echo "cups-test-queue: queue '$QUEUE' ready; cups-pdf writes to ${out:-/var/spool/cups-pdf/ANONYMOUS}"
