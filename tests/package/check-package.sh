#!/usr/bin/env bash
# check-package.sh BUILD_DIR CONSUMER_SOURCE EMULATOR
# Installs the library, checks that only public headers are installed and that
# each compiles on its own and that os_cosversion.h gives the package's version,
# builds the consumer the package installs as its example (the README's
# program) against it with the package's own toolchain file, runs it and reads
# the log it wrote.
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

# One version: the number find_package checks is the one os_cosversion.h
# spells, as text and in parts. (The log's number is checked on the log below.)
config="$work/prefix/lib/cmake/osservices/osservicesConfigVersion.cmake"
package_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$config")
macros="OS_SERVICES_VERSION_TEXT OS_SERVICES_VERSION_MAJOR OS_SERVICES_VERSION_MINOR OS_SERVICES_VERSION_PATCH"
read -r text major minor patch log_version < <(
  printf '#include "os_cosversion.h"\n%s OS_SERVICES_LOG_VERSION_TEXT\n' "$macros" |
    "$cxx" -E -P -I"$include" -x c++ - | tail -n 1 | tr -d '"')
if [ -z "$package_version" ] || [ "$text" != "$package_version" ] ||
   [ "$major.$minor.$patch" != "$package_version" ] || [ -z "$log_version" ]; then
  echo "FAILED: the package is version <$package_version>, os_cosversion.h says <$text>" \
       "(<$major>.<$minor>.<$patch>), log version <$log_version>"
  exit 1
fi
echo "version: package $package_version, os_cosversion.h $text, log format $log_version"

# The package's own copy of the README's program is what a user starts from.
example="$work/prefix/share/osservices/examples/consumer"
if ! cmp -s "$example/main.cpp" "$consumer/main.cpp"; then
  echo "FAILED: the package holds no copy of $consumer/main.cpp in $example"
  exit 1
fi
cmake -S "$example" -B "$work/consumer" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release >/dev/null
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

# The log's opening line names the version os_cosversion.h gives for it.
opening=$(tr -d '\r' <consumer.log | head -n 1)
if [[ "$opening" != *" ### ("*") Debug="*" DebugFilter=<"*"> Version=~$log_version" ]]; then
  echo "FAILED: the log's opening line does not end in Version=~$log_version: $opening"
  exit 1
fi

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
