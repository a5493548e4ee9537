# Build conventions shared by the library, the programs and the tests.

# Windows 7 is the oldest system the code calls into.
set(OS_WINDOWS_DEFINITIONS WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX)

# Warnings as errors for our own targets (not for GoogleTest).
function(os_strict target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE ${OS_WINDOWS_DEFINITIONS})
endfunction()

# A program that runs on a bare Windows machine: no compiler runtime DLLs.
function(os_static_program target)
  os_strict(${target})
  if(MINGW)
    target_link_options(${target} PRIVATE -static)
  elseif(MSVC)
    set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  endif()
endfunction()

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
function(os_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# The headers a caller starts from, by name: the common header, each module's
# own header (os_cos<module>.h, matched by the rule below) and these.
set(OS_PUBLIC_ENTRY_HEADERS
  os_coscfg_services.h     # service start and stop
  os_coscfg_env.h          # environment variables and registry values
  os_coscfg_platform.h     # platform facts
  os_coscfg_security.h     # security attributes for shared objects
  os_coscfg_profile.h      # INI profiles
  os_cosmem_dump.h         # memory reports
  os_cosresource_trailer.h # the trailer block of appended resources
)

# Sets OUT to the public headers among HEADERS (full paths): the entry headers
# above, then every header they include by name ("os_....h"), followed until
# nothing new turns up. Every other header is internal to its module.
function(os_public_headers out headers)
  set(pending "")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    set(path_of_${name} ${header})
    if(name MATCHES "^os_cos[a-z]+\\.h$" OR name IN_LIST OS_PUBLIC_ENTRY_HEADERS)
      list(APPEND pending ${name})
    endif()
  endforeach()
  set(public "")
  while(pending)
    list(POP_FRONT pending name)
    if(name IN_LIST public OR NOT DEFINED path_of_${name})
      continue()
    endif()
    list(APPEND public ${name})
    file(STRINGS ${path_of_${name}} includes REGEX "^#include \"os_[a-z0-9_]+\\.h\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(os_[a-z0-9_]+\\.h)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  list(SORT public)
  set(paths "")
  foreach(name IN LISTS public)
    list(APPEND paths ${path_of_${name}})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
