# Shared part of the two MinGW-w64 toolchain files; OS_MINGW_TRIPLE names the target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${OS_MINGW_TRIPLE})

set(CMAKE_C_COMPILER   ${OS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${OS_MINGW_TRIPLE}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-sysroot.cmake)
