#!/usr/bin/env bash
# Builds every module image a second time with CMake's default generator, in
# parallel, and fails unless each module object was compiled exactly once and
# every image equals the one the main (Ninja) build made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
other=$(mktemp -d /tmp/default-generator-XXXXXX)
trap 'rm -rf "$other"' EXIT
cmake -S "$top" -B "$other" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$other" -j"$(nproc)" --target drivers test_drivers transposer_fixture services_fixture >"$other/log" 2>&1 ||
  { tail -30 "$other/log"; echo "default generator: the build failed"; exit 1; }
compiled=$(grep -o 'module object .*' "$other/log" | sort)
[ -n "$compiled" ] || { echo "default generator: no module object was compiled"; exit 1; }
twice=$(uniq -d <<<"$compiled")
[ -z "$twice" ] || { echo "default generator: compiled more than once:"; echo "$twice"; exit 1; }
images=0
for image in "$build"/drivers/*.drv "$build"/test-drivers/*.drv; do
  twin="$other/${image#"$build"/}"
  cmp -s "$image" "$twin" || { echo "default generator: $twin differs from $image"; exit 1; }
  images=$((images + 1))
done
[ "$images" -ge 45 ] || { echo "default generator: only $images images compared"; exit 1; }
echo "default generator: $(wc -l <<<"$compiled") module objects compiled once each, $images images identical"
