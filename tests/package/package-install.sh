# Sourced by the package checks: installs the library of BUILD_DIR into
# WORK/prefix and sets TOOLCHAIN to the consumer toolchain file it installed.
os_install_package() {
  local build=$1 work=$2
  rm -rf "$work"
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  local files=("$work"/prefix/lib/cmake/osservices/toolchain-*.cmake)
  if [ ${#files[@]} != 1 ] || [ ! -f "${files[0]}" ]; then
    echo "FAILED: the package holds no consumer toolchain file (or more than one): ${files[*]}"
    return 1
  fi
  TOOLCHAIN=${files[0]}
}
