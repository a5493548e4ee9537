#!/usr/bin/env bash
# check-installer.sh build WORK SCRIPT PROGRAMS TARGET VERSION
#   builds WORK/acme-driver.exe from the NSIS script with the programs in PROGRAMS.
# check-installer.sh run WORK EMULATOR CODE LANGID LANGUAGE
#   runs WORK/acme-driver.exe silently twice in OS_WINEPREFIX and checks what the
#   installer saw (its install log) and what it left on disk.
set -euo pipefail

# The company short name the installer is built with, and the folder the test
# installs into (a Windows path and its place in the prefix).
company=osinstalltest
install_windows='C:\osinstalltest'

build() {
  local work=$1 script=$2 programs=$3 target=$4 version=$5
  if ! command -v makensis >/dev/null; then
    echo "makensis not found: scripts/setup installs the nsis package" >&2
    exit 1
  fi
  rm -rf "$work"
  mkdir -p "$work"
  makensis -V2 -DPROGRAMS="$programs" -DTARGET="$target" -DCOMPANY="$company" \
    -DVERSION="$version" -DOUTFILE="$work/acme-driver.exe" "$script"
  [ -f "$work/acme-driver.exe" ]
}

failures=0
expect() {   # expect DESCRIPTION ACTUAL EXPECTED
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: got <$2>, expected <$3>"
    failures=$((failures + 1))
  fi
}
expect_dir() {   # expect_dir PATH yes|no
  local present=no
  [ -d "$1" ] && present=yes
  expect "folder $1 present" "$present" "$2"
}
log_value() {   # log_value KEY: the text after "KEY: " in the install log
  sed -n "s/^$1: //p" "$install_dir/install.log" | tr -d '\r'
}

run_once() {   # run_once PROGRAMS-STATE FOLDERS-STATE
  local status=0
  rm -f "$install_dir/install.log"
  "$emulator" "$work/acme-driver.exe" /S "/D=$install_windows" || status=$?
  expect "installer exit status" "$status" 0
  if [ ! -f "$install_dir/install.log" ]; then
    echo "FAILED: no install log in $install_dir"
    failures=$((failures + 1))
    return
  fi
  echo "--- install log"
  tr -d '\r' <"$install_dir/install.log"
  expect "language.exe exit status as the installer saw it" "$(log_value 'language.exe exit status')" "$code"
  expect "installer language" "$(log_value 'installer language')" "$langid $language"
  expect "programs" "$(log_value 'programs')" "$1 in $install_windows"
  expect "prepfolders.exe exit status as the installer saw it" \
    "$(log_value "prepfolders.exe $company exit status")" 0
  expect "product folders" "$(log_value 'product folders')" "C:\\ProgramData\\$company ($2)"
  expect_dir "$home" yes
  expect_dir "$home/common" yes
  expect_dir "$home/prepfolders" no
  [ -f "$install_dir/prepfolders.exe" ] && [ -f "$install_dir/language.exe" ] ||
    { echo "FAILED: programs missing in $install_dir"; failures=$((failures + 1)); }
}

run() {
  work=$1 emulator=$2 code=$3 langid=$4 language=$5
  local prefix=${OS_WINEPREFIX:?the installer runs in a prefix of its own}
  install_dir="$prefix/drive_c/osinstalltest"
  home="$prefix/drive_c/ProgramData/$company"
  rm -rf "$install_dir" "$home"
  echo "== first run (LC_ALL=${LC_ALL:-})"
  run_once installed created
  echo "== second run: everything in place"
  run_once replaced "already present"
  rm -rf "$install_dir" "$home"
  [ "$failures" = 0 ]
}

mode=$1
shift
case $mode in
  build) build "$@" ;;
  run) run "$@" ;;
  *) echo "usage: $0 build|run ..." >&2; exit 2 ;;
esac
