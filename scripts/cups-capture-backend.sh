#!/bin/sh
# A CUPS backend for the label printing tests: instead of a printer it writes each job's printer
# data (what a label printer would receive, e.g. ZPL) to
#   /var/spool/tavrel-capture/<queue>/job-<id>-<title>.prn
# where the tests read it back. scripts/cups-test-queue.sh installs it as "tavrel-capture".
if [ $# -eq 0 ]; then
  echo 'direct tavrel-capture "Unknown" "Tavrel test capture (writes printer data to files)"'
  exit 0
fi
if [ $# -lt 5 ]; then
  echo "Usage: tavrel-capture job-id user title copies options [file]" >&2
  exit 1
fi
dir="/var/spool/tavrel-capture/$(printf '%s' "${PRINTER:-unknown}" | tr -c 'A-Za-z0-9_.-' '_')"
mkdir -p "$dir" && chmod 755 /var/spool/tavrel-capture "$dir"
title="$(printf '%s' "$3" | tr -c 'A-Za-z0-9_.-' '_' | cut -c1-80)"
tmp="$dir/.job-$1.part"
if [ $# -ge 6 ]; then cat "$6" >"$tmp" || exit 1; else cat >"$tmp" || exit 1; fi
chmod 644 "$tmp"
mv "$tmp" "$dir/job-$1-$title.prn"
exit 0
