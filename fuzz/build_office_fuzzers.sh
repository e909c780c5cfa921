#!/usr/bin/env bash
# Builds fuzz_xlsx and fuzz_docx as libFuzzer programs from the office sources alone (no need to
# build the whole program with sanitizers). Usage: fuzz/build_office_fuzzers.sh [out-dir]
# Then e.g.: out/fuzz_xlsx -max_total_time=600 out/corpus-xlsx fuzz/corpus/xlsx
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-build-office-fuzz}
mkdir -p "$OUT/obj"
FLAGS="-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fPIC -Isrc
  $(pkg-config --cflags Qt6Core Qt6Gui libzip pugixml)"
/usr/lib/qt6/libexec/moc src/office/embedded/XlsxWorkbook.h -o "$OUT/obj/moc_XlsxWorkbook.cpp"
objs=()
for f in src/office/embedded/*.cpp "$OUT/obj/moc_XlsxWorkbook.cpp"; do
  o="$OUT/obj/$(basename "${f%.cpp}").o"
  objs+=("$o")
  if [ ! -e "$o" ] || [ "$f" -nt "$o" ]; then clang++ $FLAGS -c "$f" -o "$o" & fi
  while [ "$(jobs -r | wc -l)" -ge 2 ]; do wait -n; done
done
wait
LIBS="$(pkg-config --libs Qt6Core Qt6Gui libzip pugixml)"
for t in xlsx docx; do
  clang++ $FLAGS -fsanitize=fuzzer "fuzz/fuzz_$t.cpp" "${objs[@]}" $LIBS -o "$OUT/fuzz_$t"
done
echo "built $OUT/fuzz_xlsx $OUT/fuzz_docx"
