# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files just before it packs them: `cmake --install --strip` leaves
# the compiler's .comment section in the programs, which Debian's own builds drop (dh_strip).
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_ZENDAVO_OBJCOPY} --remove-section=.comment ${program}
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy could not drop .comment from ${program}: ${error}")
  endif()
endforeach()
