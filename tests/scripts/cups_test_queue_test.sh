#!/usr/bin/env bash
# scripts/cups-test-queue.sh against a stand-in print system (commands of the same names that keep
# their queues in a folder): without CUPS's label drivers it makes the PDF queue, says the label
# tests will be skipped and ends well; with them it makes every queue and the rejecting one rejects.
# Usage: cups_test_queue_test.sh path/to/cups-test-queue.sh
set -uo pipefail
SCRIPT="$1"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# $1: the drivers lpinfo lists. Runs the script; leaves its output in $work/out, its status in $status.
run() {
  work="$(mktemp -d)"
  mkdir -p "$work/bin" "$work/queues"
  printf '%s\n' "$1" >"$work/drivers"
  stub() { printf '#!/usr/bin/env bash\nQ=%q\n%s\n' "$work/queues" "$2" >"$work/bin/$1"; chmod +x "$work/bin/$1"; }
  stub sudo 'exec "$@"'
  stub cupsd 'exit 0'
  stub lpstat 'if [ "$1" = -r ]; then echo "scheduler is running"; exit 0; fi
[ "$1" = -v ] && [ -e "$Q/$2" ]'
  stub lpinfo "cat $(printf %q "$work/drivers")"
  stub lpadmin 'touch "$Q/$2"'
  for c in cupsenable cupsaccept cupsreject; do
    stub "$c" "q=\"\${!#}\"; [ -e \"\$Q/\$q\" ] || { echo \"$c: The printer or class does not exist.\" >&2; exit 1; }
echo $c >>\"\$Q/\$q\""
  done
  for c in install mkdir chmod; do stub "$c" 'exit 0'; done
  PATH="$work/bin:$PATH" bash "$SCRIPT" >"$work/out" 2>&1
  status=$?
}

pdf_driver='lsb/usr/cups-pdf/CUPS-PDF_opt.ppd CUPS-PDF Printer'
run "$pdf_driver"
[ "$status" -eq 0 ] || fail "without the label drivers the script ended with $status: $(cat "$work/out")"
grep -q "label tests will be skipped" "$work/out" || fail "no word that the label tests are skipped: $(cat "$work/out")"
[ -e "$work/queues/tavrel-pdf" ] || fail "the PDF queue was not made"
[ -e "$work/queues/tavrel-reject" ] && fail "a label queue was made without its driver"
rm -rf "$work"

run "$pdf_driver
drv:///sample.drv/zebra.ppd Zebra ZPL Label Printer
drv:///sample.drv/zebraep2.ppd Zebra EPL2 Label Printer"
[ "$status" -eq 0 ] || fail "with the label drivers the script ended with $status: $(cat "$work/out")"
for q in tavrel-pdf tavrel-zpl203 tavrel-zpl300 tavrel-epl203 tavrel-reject tavrel-fail tavrel-stop; do
  [ -e "$work/queues/$q" ] || fail "queue $q was not made"
done
grep -q cupsreject "$work/queues/tavrel-reject" 2>/dev/null || fail "tavrel-reject does not reject jobs"
grep -q cupsreject "$work/queues/tavrel-zpl203" 2>/dev/null && fail "tavrel-zpl203 rejects jobs"
rm -rf "$work"

[ "$failures" -eq 0 ] && echo "cups_test_queue_test: passed"
exit $((failures > 0))
