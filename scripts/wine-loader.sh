# The one place that chooses Wine's loader. Sourced by every script that starts Wine.
#
# Debian's `wine` command always prefers the 32-bit loader when wine32 is
# installed, so on a machine whose kernel cannot execute 32-bit programs even
# 64-bit programs would never start through it. We pick the loader ourselves:
#   - a 64-bit program runs under the 64-bit loader, with WINELOADER set to it
#     so that the processes it starts use it too;
#   - a 32-bit program runs under the 32-bit loader;
#   - Wine's own programs (wineboot, cmd.exe, winepath) run under the 32-bit
#     loader where it runs here, else under the 64-bit one.
# Whether the 32-bit loader runs here is found out by trying it, once per build
# tree (the answer is kept in build/.wine-runs-win32).

os_wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OS_WINE32_LOADER=${OS_WINE32_LOADER:-/usr/lib/wine/wine}
OS_WINE64_LOADER=${OS_WINE64_LOADER:-/usr/lib/wine/wine64}

# True when 32-bit Windows programs can run on this machine.
os_wine_runs_win32() {
  local cache="$os_wine_root/build/.wine-runs-win32" answer
  if [ -f "$cache" ] && [ "$(sed -n 2p "$cache")" = "$OS_WINE32_LOADER" ]; then
    answer=$(sed -n 1p "$cache")
  else
    if "$OS_WINE32_LOADER" --version >/dev/null 2>&1; then answer=yes; else answer=no; fi
    mkdir -p "$(dirname "$cache")"
    printf '%s\n%s\n' "$answer" "$OS_WINE32_LOADER" >"$cache.$$" && mv -f "$cache.$$" "$cache"
  fi
  [ "$answer" = yes ]
}

# The presets whose programs can run here, the reference target first.
os_wine_runnable_presets() {
  if os_wine_runs_win32; then echo win32; fi
  echo win64
}

# Why a preset's programs cannot run here; empty when they can.
os_wine_cannot_run_reason() {
  if [ "$1" = win32 ] && ! os_wine_runs_win32; then
    echo "this machine cannot execute 32-bit programs"
  fi
}

# Prints "64" for a 64-bit PE file, "32" for a 32-bit one, nothing otherwise
# (a Wine built-in such as cmd.exe, or a file that is no program).
os_pe_bits() {
  local file=$1 pe machine
  [ -f "$file" ] || return 0
  pe=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || return 0
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$file" 2>/dev/null | tr -d ' ')
  case "$machine" in
    8664 | aa64) echo 64 ;;
    014c) echo 32 ;;
  esac
}

# Sets OS_WINE_LOADER (and WINELOADER, or unsets it) for the program about to run.
os_wine_choose_loader() {
  local bits
  bits=$(os_pe_bits "$1")
  if [ -z "$bits" ]; then
    if os_wine_runs_win32; then bits=32; else bits=64; fi
  fi
  if [ "$bits" = 64 ]; then
    OS_WINE_LOADER=$OS_WINE64_LOADER
    export WINELOADER=$OS_WINE64_LOADER
  else
    OS_WINE_LOADER=$OS_WINE32_LOADER
    unset WINELOADER
  fi
}
