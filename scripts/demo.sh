#!/usr/bin/env bash
# From a fresh machine: installs what is needed, builds every module image and
# prints the sample page through one module in the emulated PC.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/install-packages.sh"
bash "$top/scripts/build.sh"
module=${1:-postscript}
cd "$top"
if [ ! -f "$build/drivers/$module.drv" ]; then
  echo "demo.sh: no module '$module'; the modules are:" $(cd "$build/drivers" && ls *.drv | sed 's/\.drv$//') >&2
  exit 2
fi
# A film recorder's port and size, dpalette's configuration, screenfilm's camera line.
read -r -a options <<<"$(awk -v m="$module" '$1 == m { $1 = ""; print }' scripts/demo-options.txt)"
mkdir -p out
rm -f out/sample-"$module"-printed-*
"$build/drvhost" "$build/drivers/$module.drv" examples/sample-page.txt -o "out/sample-$module.bin" \
  "${options[@]}" --printed "out/sample-$module-printed"
echo "module images: $build/drivers/   device stream: out/sample-$module.bin"
echo "preview:" out/sample-"$module"-printed-*
exit 0
