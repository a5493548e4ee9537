#!/usr/bin/env bash
# check-package.sh BUILD_DIR TOOLCHAIN CONSUMER_SOURCE EMULATOR
# Installs the library, builds the consumer against the installed package with
# the same toolchain, runs it and reads the log line it wrote.
set -euo pipefail
build=$1 toolchain=$2 consumer=$3 emulator=$4
work="$(cd "$build" && pwd)/package-check"
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
cd "$work/consumer"
"$emulator" consumer.exe
if [ ! -f consumer.log ]; then
  echo "FAILED: consumer.exe wrote no consumer.log"
  exit 1
fi
line=$(tr -d '\r' <consumer.log | grep 'hello from <consumer>' || true)
echo "consumer logged: $line"
[ -n "$line" ]

# The README shows this program as the way to use the library: keep them one.
readme="$consumer/../../../README.md"
if ! diff <(awk '/^```cpp$/ { shown = 1; next } shown && /^```$/ { exit } shown' "$readme") \
          <(awk 'shown || !/^\/\// { shown = 1; print }' "$consumer/main.cpp"); then
  echo "FAILED: the README's minimal program differs from $consumer/main.cpp"
  exit 1
fi
