#!/usr/bin/env bash
# check-examples.sh BUILD_DIR EXAMPLES_SOURCE EMULATOR
# Installs the library, builds examples/ against the installed package with the
# package's toolchain file, and runs every example: each checks its own result.
set -euo pipefail
build=$1 examples=$2 emulator=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/package-install.sh"
work="$(cd "$build" && pwd)/package-examples"
os_install_package "$build" "$work"

cmake -S "$examples" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null

status=0
cd "$work/build"
for program in *.exe; do
  if "$emulator" "./$program"; then
    echo "ok: $program"
  else
    echo "FAILED: $program (exit status $?)"
    status=1
  fi
done
exit $status
