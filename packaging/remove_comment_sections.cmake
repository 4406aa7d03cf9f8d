# Run by CPack after the components are installed into its staging folders and stripped: removes
# the .comment section (the compilers' version strings) from the programs and the Python module,
# as Debian's own stripping does, since CPack's strip leaves it.
file(GLOB_RECURSE binaries LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER binaries INCLUDE REGEX "/bin/[^/]+$|\\.so$")
foreach(binary ${binaries})
  execute_process(COMMAND "${CPACK_ORVALIS_OBJCOPY}" --remove-section=.comment "${binary}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy cannot remove the .comment section of ${binary}")
  endif()
endforeach()
