#!/bin/sh
# A CUPS backend for the printing tests: a label printer that takes the job and then fails it,
# as one out of paper does. scripts/cups-test-queue.sh installs it as "tavrel-fail" for a queue
# whose error policy aborts the job (the queue itself stays usable).
if [ $# -eq 0 ]; then
  echo 'direct tavrel-fail "Unknown" "Tavrel test printer that fails every job"'
  exit 0
fi
if [ $# -ge 6 ]; then cat "$6" >/dev/null; else cat >/dev/null; fi
echo "ERROR: Tavrel test printer: out of paper" >&2
exit 1 # CUPS_BACKEND_FAILED
