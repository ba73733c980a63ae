# The texts a distribution ships beside the program: the manual page, compressed as Debian
# policy asks; the copyright file in the machine-readable format, built from LICENSE and the
# recordings' own notice so that it cannot drift from them; and the change log.
find_program(LUMIWAND_GZIP gzip REQUIRED)

set(LUMIWAND_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/share/doc/lumiwand)
set(LUMIWAND_RECORDINGS_LICENSE ${PROJECT_SOURCE_DIR}/resources/motion/LICENSE)

# Compresses SOURCE into OUTPUT without a name or time stamp, so that rebuilding the same
# sources gives the same bytes.
function(lumiwand_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${LUMIWAND_GZIP} --best --no-name --stdout ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()

set(lumiwand_man_page ${CMAKE_BINARY_DIR}/share/man/man1/lumiwand.1)
lumiwand_gzip(${lumiwand_man_page} ${lumiwand_man_page}.gz)
lumiwand_gzip(${PROJECT_SOURCE_DIR}/resources/debian/changelog ${LUMIWAND_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(lumiwand_documents ALL
  DEPENDS ${lumiwand_man_page}.gz ${LUMIWAND_DOC_BUILD_DIR}/changelog.gz)

# Reads the copyright holder and the permission text of an MIT licence file.
function(lumiwand_read_mit_licence file holder_var text_var)
  file(STRINGS ${file} lines)
  set(holder "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(holder ${CMAKE_MATCH_1})
    endif()
  endforeach()
  file(READ ${file} text)
  string(FIND "${text}" "Permission is hereby granted" start)
  if(NOT holder OR start EQUAL -1)
    message(FATAL_ERROR "${file} is not an MIT licence with a copyright holder")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(STRIP "${text}" text)
  set(${holder_var} "${holder}" PARENT_SCOPE)
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

lumiwand_read_mit_licence(${PROJECT_SOURCE_DIR}/LICENSE LUMIWAND_COPYRIGHT ours)
lumiwand_read_mit_licence(${LUMIWAND_RECORDINGS_LICENSE} LUMIWAND_RECORDINGS_COPYRIGHT theirs)
# The copyright file names one licence text for both; that is only true while the texts match.
if(NOT ours STREQUAL theirs)
  message(FATAL_ERROR "The recordings' licence (${LUMIWAND_RECORDINGS_LICENSE}) no longer has "
    "the same terms as LICENSE; give it its own License paragraph in the copyright file")
endif()
# The copyright format indents licence text by one space and marks blank lines with a full stop.
string(REPLACE "\n\n" "\n.\n" LUMIWAND_EXPAT_TEXT "${ours}")
string(REPLACE "\n" "\n " LUMIWAND_EXPAT_TEXT " ${LUMIWAND_EXPAT_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright.in
  ${LUMIWAND_DOC_BUILD_DIR}/copyright @ONLY)

install(FILES ${lumiwand_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LUMIWAND_DOC_BUILD_DIR}/copyright ${LUMIWAND_DOC_BUILD_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README is the help the Help menu opens, uncompressed so the desktop's viewer can read it;
# the build tree keeps a copy in the same place beside bin/, for a program run from there.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DOCDIR}/README.md
  COPYONLY)
