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

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/osservicesConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/osservicesConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/osservices)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/osservicesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/osservicesConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/osservicesConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/osservices)
