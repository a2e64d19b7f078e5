#!/usr/bin/env bash
# From a fresh machine: installs what is needed, builds every module image and
# prints the sample page through one module in the emulated PC.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/install-packages.sh"
bash "$top/scripts/build.sh"
module=${1:-postscript}
mkdir -p "$top/out"
printed=()
[ "$module" != postscript ] && printed=(--printed "$top/out/sample-$module-printed")
"$build/drvhost" "$build/drivers/$module.drv" "$top/examples/sample-page.txt" -o "$top/out/sample-$module.bin" "${printed[@]}"
echo "module images: $build/drivers/   device stream: out/sample-$module.bin"
[ ${#printed[@]} -gt 0 ] && echo "printed page image: out/ (sample-$module-printed-1.*)"
exit 0
