# Shared part of the two MinGW-w64 toolchain files; OS_MINGW_TRIPLE names the target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${OS_MINGW_TRIPLE})

set(CMAKE_C_COMPILER   ${OS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${OS_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages installed outside the MinGW sysroot (CMAKE_PREFIX_PATH) are found too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Every program and test runs under Wine through our runner.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
