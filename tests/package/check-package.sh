#!/usr/bin/env bash
# check-package.sh BUILD_DIR TOOLCHAIN CONSUMER_SOURCE EMULATOR
set -euo pipefail
build=$1 toolchain=$2 consumer=$3 emulator=$4
work="$(cd "$build" && pwd)/package-check"
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
output=$("$emulator" "$work/consumer/consumer.exe" | tr -d '\r')
echo "consumer printed: $output"
[ "$output" = "consumer ok" ]
