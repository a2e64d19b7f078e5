#!/usr/bin/env bash
# Runs C_DIR/RUN.BAT in DOSBox, headless, with C_DIR as drive C:, and ends DOSBox
# after it (or after TIMEOUT seconds, default 240: a hung job must not hang us).
# Usage: dosbox-batch.sh C_DIR [TIMEOUT]
set -euo pipefail
cdir=$(cd "$1" && pwd)
limit=${2:-240}
command -v dosbox >/dev/null || { echo "dosbox-batch: dosbox is not installed (scripts/install-packages.sh)" >&2; exit 3; }
[ -f "$cdir/RUN.BAT" ] || { echo "dosbox-batch: no RUN.BAT in $cdir" >&2; exit 2; }
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
cat >"$conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=dynamic
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$cdir"
c:
call RUN.BAT
exit
CONF
set +e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout "$limit" dosbox -conf "$conf" -noconsole -exit >"$cdir/DOSBOX.OUT" 2>&1 </dev/null
rc=$?
set -e
[ $rc -eq 124 ] && { echo "dosbox-batch: DOSBox did not finish within $limit s" >&2; exit 124; }
exit $rc
