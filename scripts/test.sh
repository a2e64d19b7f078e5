#!/usr/bin/env bash
# Builds everything and runs all the tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/install-packages.sh"
bash "$top/scripts/build.sh"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
bash "$top/scripts/check-default-generator.sh"
