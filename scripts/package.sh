#!/usr/bin/env bash
# Builds the Debian package into build/package/ and prints its path. Install it with
#   sudo apt install ./build/package/tavrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_WERROR=ON >/dev/null
cmake --build build --target tavrel tavrel_templates tavrel_package_files -j "$(nproc)"
rm -f build/package/tavrel_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/package/tavrel_*.deb
