# make docs: the API reference of the public headers, built with Doxygen into
# <build folder>/docs/html. Doxygen is looked for only when the target is asked for.
get_property(OS_DOCS_HEADERS GLOBAL PROPERTY OS_PUBLIC_HEADERS)
list(JOIN OS_DOCS_HEADERS " " OS_DOCS_INPUT)
set(OS_DOCS_OUTPUT ${CMAKE_BINARY_DIR}/docs)
configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile @ONLY)
find_program(OS_DOXYGEN doxygen)
if(OS_DOXYGEN)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${OS_DOCS_OUTPUT}
    COMMAND ${OS_DOXYGEN} ${CMAKE_BINARY_DIR}/Doxyfile
    COMMENT "API reference in ${OS_DOCS_OUTPUT}/html"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "doxygen is not installed: run scripts/setup"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
