#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and adds the print queues that the label
# printing tests print to: the cups-pdf queue, and label printer queues with CUPS's own label
# drivers whose printer data a capture backend writes to files (scripts/cups-capture-backend.sh):
#   tavrel-zpl203  Zebra ZPL driver at 203 dpi      tavrel-zpl300  the same at 300 dpi
#   tavrel-epl203  Zebra EPL2 driver at 203 dpi
# and two that do not print, for the tests of refused and failed jobs:
#   tavrel-reject  a label queue that rejects every job (cupsreject)
#   tavrel-fail    a label queue whose printer takes each job and fails it (its backend exits
#                  with an error, scripts/cups-failing-backend.sh; the job is aborted)
#   tavrel-stop    a label queue whose printer stops at each job (the job waits; the test that
#                  uses it enables the queue again)
# Safe to run again. Prints where the queues write.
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
  ppd="$( (lpinfo -m 2>/dev/null || true) | awk '/CUPS-PDF/ {print $1; exit}')"
  if [ -z "$ppd" ]; then
    echo "cups-test-queue: no cups-pdf driver found (printer-driver-cups-pdf)" >&2
    exit 1
  fi
  $SUDO lpadmin -p "$QUEUE" -v cups-pdf:/ -m "$ppd" -E
fi
$SUDO cupsenable "$QUEUE" 2>/dev/null || true
$SUDO cupsaccept "$QUEUE" 2>/dev/null || true

# The label printer queues: CUPS's sample label drivers (package cups-common; the filter
# rastertolabel comes with cups), each printing into the capture backend.
CAPTURE_DIR=/var/spool/tavrel-capture
$SUDO install -m 700 -o root "$(dirname "$0")/cups-capture-backend.sh" /usr/lib/cups/backend/tavrel-capture
$SUDO mkdir -p "$CAPTURE_DIR"
$SUDO chmod 755 "$CAPTURE_DIR"
# The drivers, read once: with pipefail, "lpinfo | grep -q" can fail when grep stops reading early.
DRIVERS="$(lpinfo -m 2>/dev/null || true)"
has_driver() { grep -q "^drv:///sample.drv/$1 " <<<"$DRIVERS"; }
add_label_queue() { # queue driver resolution
  if ! lpstat -v "$1" >/dev/null 2>&1; then
    if ! has_driver "$2"; then
      echo "cups-test-queue: CUPS's label driver $2 is missing (cups-common); label tests will be skipped" >&2
      return 0
    fi
    # (lpadmin warns that printer drivers are deprecated; CUPS 2.4 still ships and runs them)
    out="$($SUDO lpadmin -p "$1" -v tavrel-capture:/ -m "drv:///sample.drv/$2" -o "Resolution=$3" -E 2>&1)" ||
      { echo "$out" >&2; exit 1; }
  fi
  $SUDO cupsenable "$1" 2>/dev/null || true
  $SUDO cupsaccept "$1" 2>/dev/null || true
}
add_label_queue tavrel-zpl203 zebra.ppd 203dpi
add_label_queue tavrel-zpl300 zebra.ppd 300dpi
add_label_queue tavrel-epl203 zebraep2.ppd 203dpi
# A queue that refuses jobs: the scheduler answers the submission with its reason.
add_label_queue tavrel-reject zebra.ppd 203dpi
if lpstat -v tavrel-reject >/dev/null 2>&1; then # not made without the driver
  $SUDO cupsreject -r "Tavrel test queue: rejects every job" tavrel-reject
fi
# Queues whose printer fails every job it took: one aborts the job and goes on, one stops.
add_failing_queue() { # queue error-policy
  $SUDO install -m 755 -o root "$(dirname "$0")/cups-failing-backend.sh" "/usr/lib/cups/backend/$1"
  if ! lpstat -v "$1" >/dev/null 2>&1 && has_driver zebra.ppd; then
    out="$($SUDO lpadmin -p "$1" -v "$1:/" -m drv:///sample.drv/zebra.ppd -o Resolution=203dpi \
      -o "printer-error-policy=$2" -E 2>&1)" || { echo "$out" >&2; exit 1; }
  fi
  $SUDO cupsenable "$1" 2>/dev/null || true
  $SUDO cupsaccept "$1" 2>/dev/null || true
}
add_failing_queue tavrel-fail abort-job
add_failing_queue tavrel-stop stop-printer
echo "cups-test-queue: label queues write printer data to $CAPTURE_DIR/<queue>/"

# Where cups-pdf writes: the "Out" setting (with ${HOME} of the submitting user), else its default.
out="$(awk '$1 == "Out" {print $2}' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n1)"
echo "cups-test-queue: queue '$QUEUE' ready; cups-pdf writes to ${out:-/var/spool/cups-pdf/ANONYMOUS}"
