# Installs the library with its headers and an exported CMake package, so that
# another project can find_package(osservices CONFIG) and link osservices::osservices.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS osservices EXPORT osservicesTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/osservices)

foreach(tool prepfolders language)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(EXPORT osservicesTargets
  NAMESPACE osservices::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/osservices)

# The README's program with its CMakeLists.txt, the first program a user builds
# against the package (tests/package builds this installed copy).
install(FILES
  ${PROJECT_SOURCE_DIR}/tests/package/consumer/main.cpp
  ${PROJECT_SOURCE_DIR}/tests/package/consumer/CMakeLists.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/osservices/examples/consumer)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/osservicesConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/osservicesConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/osservices)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/osservicesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/osservicesConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/osservicesConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/osservices)

# A toolchain file for programs built against the package, for this target
# (MinGW-w64 GCC builds: toolchain-win32.cmake or toolchain-win64.cmake).
if(MINGW AND DEFINED OS_MINGW_TRIPLE AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(OS_MINGW_TRIPLE MATCHES "^x86_64")
    set(OS_CONSUMER_TARGET win64)
  else()
    set(OS_CONSUMER_TARGET win32)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/consumer-toolchain.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/toolchain-${OS_CONSUMER_TARGET}.cmake @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/toolchain-${OS_CONSUMER_TARGET}.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/osservices)
endif()
