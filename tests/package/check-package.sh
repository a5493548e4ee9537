#!/usr/bin/env bash
# check-package.sh BUILD_DIR CONSUMER_SOURCE EMULATOR
# Installs the library, checks that only public headers are installed and that
# each compiles on its own, builds the consumer against the installed package
# with the package's own toolchain file, runs it and reads the log line it wrote.
set -euo pipefail
build=$1 consumer=$2 emulator=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/package-install.sh"
work="$(cd "$build" && pwd)/package-check"
os_install_package "$build" "$work"

# Internal headers stay out of the package.
include="$work/prefix/include/osservices"
internal=$(cd "$include" && ls | grep -E '_(internal|impl)\.h$' || true)
if [ -n "$internal" ]; then
  echo "FAILED: internal headers installed:" $internal
  exit 1
fi

# Every installed header compiles alone, with the library's warnings as errors,
# by the compiler the package's toolchain file names.
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER \(.*\))$/\1/p' "$TOOLCHAIN")
for header in "$include"/*.h; do
  if ! echo "#include \"$(basename "$header")\"" |
       "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I"$include" -x c++ -; then
    echo "FAILED: $(basename "$header") does not compile on its own"
    exit 1
  fi
done
echo "headers: $(ls "$include" | wc -l) installed, each compiles alone"

cmake -S "$consumer" -B "$work/consumer" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
cd "$work/consumer"
"$emulator" consumer.exe 2>"$work/consumer.stderr"
if [ ! -f consumer.log ]; then
  echo "FAILED: consumer.exe wrote no consumer.log"
  exit 1
fi
line=$(tr -d '\r' <consumer.log | grep 'hello from <consumer>' || true)
echo "consumer logged: $line"
[ -n "$line" ]

# The README's example runs clean: no error line in its log, nothing on standard error.
errors=$(tr -d '\r' <consumer.log | grep -E '^[0-9]{5} [0-9]{9} .* VE ' || true)
if [ -n "$errors" ] || [ -s "$work/consumer.stderr" ]; then
  echo "FAILED: the README's example is not clean:"
  echo "$errors"
  cat "$work/consumer.stderr"
  exit 1
fi

# The README shows this program as the way to use the library: keep them one.
readme="$consumer/../../../README.md"
if ! diff <(awk '/^```cpp$/ { shown = 1; next } shown && /^```$/ { exit } shown' "$readme") \
          <(awk 'shown || !/^\/\// { shown = 1; print }' "$consumer/main.cpp"); then
  echo "FAILED: the README's minimal program differs from $consumer/main.cpp"
  exit 1
fi
