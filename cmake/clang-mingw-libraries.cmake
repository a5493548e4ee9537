# Read by CMake after its Windows defaults (the win64-clang toolchain names it
# as CMAKE_USER_MAKE_RULES_OVERRIDE_CXX). libstdc++ of the posix MinGW-w64 GCC
# calls winpthread (threads, mutexes, thread-local keys), and GNU-style linkers
# resolve a library only against what comes before it: so libstdc++ and then
# winpthread go in front of the Windows libraries, which clang would otherwise
# follow with libstdc++ alone.
string(PREPEND CMAKE_CXX_STANDARD_LIBRARIES_INIT "-lstdc++ -lwinpthread ")
