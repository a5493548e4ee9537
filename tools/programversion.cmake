# The version resource of the shipped programs, filled from the project version.
# os_program_version(TARGET) lets TARGET's .rc file include "versioninfo.rc".
# Each program's folder includes this file; writing the header again leaves
# it untouched when nothing changed.
set(OSSERVICES_COMPANY_NAME "osservices project" CACHE STRING
    "Company named in the version resource of the programs")

# The project version has three parts; Windows shows four.
set(OS_PROGRAM_VERSION_TWEAK 0)
if(PROJECT_VERSION_TWEAK)
  set(OS_PROGRAM_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
set(OS_PROGRAM_VERSION_DIR ${CMAKE_BINARY_DIR}/tools/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/programversion.h.in ${OS_PROGRAM_VERSION_DIR}/programversion.h @ONLY)

function(os_program_version target)
  target_include_directories(${target} PRIVATE ${OS_PROGRAM_VERSION_DIR} ${CMAKE_SOURCE_DIR}/tools)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.rc$")
      # The resource compiler's includes are not always scanned: name them.
      set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS
        "${OS_PROGRAM_VERSION_DIR}/programversion.h;${CMAKE_SOURCE_DIR}/tools/versioninfo.rc")
    endif()
  endforeach()
endfunction()
