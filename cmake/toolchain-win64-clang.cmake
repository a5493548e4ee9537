# Cross build for 64-bit Windows with Debian's clang against the MinGW-w64
# headers and libraries (a second compiler over the same code, run under Wine).
#
# Debian's clang finds neither the C++ library of the posix MinGW-w64 GCC
# (its folder is named "<version>-posix", which clang's search skips) nor
# winpthread, on which that C++ library is built. Both are named here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OS_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${OS_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${OS_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${OS_MINGW_TRIPLE}-windres)
set(CMAKE_SYSROOT /usr/${OS_MINGW_TRIPLE})

# The posix GCC's own folder: its libstdc++ headers and static libraries
# (libstdc++, libgcc, libgcc_eh). The newest one wins when several exist.
file(GLOB OS_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${OS_MINGW_TRIPLE}/*-posix)
list(SORT OS_MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET OS_MINGW_GCC_DIRS 0 OS_MINGW_GCC_DIR)
if(NOT EXISTS ${OS_MINGW_GCC_DIR}/include/c++)
  message(FATAL_ERROR "No posix MinGW-w64 GCC under /usr/lib/gcc/${OS_MINGW_TRIPLE}: run scripts/setup")
endif()
# With the sysroot set, clang adds no host include folder of its own.
set(OS_LIBSTDCXX_INCLUDE ${OS_MINGW_GCC_DIR}/include/c++)
string(JOIN " " CMAKE_CXX_FLAGS_INIT
  -isystem ${OS_LIBSTDCXX_INCLUDE}
  -isystem ${OS_LIBSTDCXX_INCLUDE}/${OS_MINGW_TRIPLE}
  -isystem ${OS_LIBSTDCXX_INCLUDE}/backward)

# lld, not the MinGW-w64 binutils linker: the latter warns about type-name
# sections that clang and GCC size differently inside libstdc++.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${OS_MINGW_GCC_DIR}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${OS_MINGW_GCC_DIR}")
# libstdc++ calls winpthread: both are named on the link line, in that order.
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-libraries.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-sysroot.cmake)
