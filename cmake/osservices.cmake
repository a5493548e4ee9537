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
