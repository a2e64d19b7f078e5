#!/usr/bin/env bash
# Runs one page file through a module in DOSBox with the DOS-side host, next to the
# emulated PC, and says whether the two device streams are the same.
# Usage: dosbox-job.sh MODULE.drv PAGES.txt OUT_DIR [drvhost options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
module=$1 pages=$2 out=$3
shift 3
mkdir -p "$out/c/JOB"
"$build/drvhost" "$module" "$pages" -o "$out/emulated.bin" --dos-job "$out/c/JOB/JOB.BIN" "$@"
cp "$module" "$out/c/JOB/M.DRV"
cp "$build/doshost/DOSHOST.COM" "$out/c/"
printf 'cd JOB\r\nC:\\DOSHOST.COM M.DRV JOB.BIN OUT.BIN LOG.TXT\r\ncd \\\r\n' >"$out/c/RUN.BAT"
bash "$top/scripts/dosbox-batch.sh" "$out/c"
cat "$out/c/JOB/LOG.TXT"
if cmp -s "$out/c/JOB/OUT.BIN" "$out/emulated.bin"; then
  echo "DOSBox stream $out/c/JOB/OUT.BIN is the same as the emulated PC's $out/emulated.bin"
else
  echo "DOSBox stream $out/c/JOB/OUT.BIN differs from the emulated PC's $out/emulated.bin"; exit 1
fi
