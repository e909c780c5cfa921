#!/bin/sh
# A CUPS backend for the printing tests: a label printer that takes each job and then fails it.
# scripts/cups-test-queue.sh installs it twice:
#   tavrel-fail  fails the job as one out of paper does (the queue's error policy aborts the job;
#                the queue goes on)
#   tavrel-stop  stops the printer as an open print head does (the job waits on the stopped queue)
if [ $# -eq 0 ]; then
  echo "direct $(basename "$0") \"Unknown\" \"Tavrel test printer that fails every job\""
  exit 0
fi
if [ $# -ge 6 ]; then cat "$6" >/dev/null; else cat >/dev/null; fi
case "$(basename "$0")" in
  tavrel-stop)
    echo "ERROR: Tavrel test printer: print head open" >&2
    exit 4 # CUPS_BACKEND_STOP
    ;;
  *)
    echo "ERROR: Tavrel test printer: out of paper" >&2
    exit 1 # CUPS_BACKEND_FAILED
    ;;
esac
