#!/usr/bin/env bash
# Installs what is needed, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x scripts/cups-test-queue.sh ]; then scripts/cups-test-queue.sh; fi
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)"
