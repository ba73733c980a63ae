# The launcher's and the software-centre description's translations: one gettext catalogue in
# po/ for each language po/LINGUAS lists, merged into the files at build time by msgfmt (its
# Desktop Entry mode, and its XML mode with AppStream's rules for which elements hold text).
# A merged file keeps its @PLACEHOLDERS@, so it is configured afterwards like any other .in file.
#
# For translators: `cmake --build <build folder> --target lumiwand_update_po` collects the English
# texts again into po/lumiwand.pot and merges them into every catalogue, marking changed ones.
find_program(LUMIWAND_MSGFMT msgfmt REQUIRED)
find_program(LUMIWAND_XGETTEXT xgettext REQUIRED)
find_program(LUMIWAND_MSGMERGE msgmerge REQUIRED)

set(LUMIWAND_PO_DIR ${PROJECT_SOURCE_DIR}/po)
# A new language in LINGUAS adds a catalogue that the merge steps below must depend on.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMIWAND_PO_DIR}/LINGUAS)
file(STRINGS ${LUMIWAND_PO_DIR}/LINGUAS lumiwand_linguas_lines REGEX "^[^#]")
string(REGEX MATCHALL "[^ \t]+" LUMIWAND_LANGUAGES "${lumiwand_linguas_lines}")
set(lumiwand_catalogues "")
foreach(language IN LISTS LUMIWAND_LANGUAGES)
  if(NOT EXISTS ${LUMIWAND_PO_DIR}/${language}.po)
    message(FATAL_ERROR "po/LINGUAS lists ${language}, but po/${language}.po does not exist")
  endif()
  list(APPEND lumiwand_catalogues ${LUMIWAND_PO_DIR}/${language}.po)
endforeach()

# Writes OUTPUT: TEMPLATE with every catalogue's translations added beside its English texts.
# MODE is desktop or xml, as msgfmt names them.
function(lumiwand_merge_translations mode template output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${LUMIWAND_MSGFMT} --${mode} --template=${template} -d ${LUMIWAND_PO_DIR} -o ${output}
    DEPENDS ${template} ${LUMIWAND_PO_DIR}/LINGUAS ${lumiwand_catalogues}
    COMMENT "Merging the translations into ${output}"
    VERBATIM)
endfunction()

# Writes OUTPUT from INPUT with its @VARIABLES@ replaced, at build time, for inputs that the build
# itself makes; the remaining arguments are NAME=VALUE pairs.
function(lumiwand_configure_at_build input output)
  set(definitions "")
  foreach(pair IN LISTS ARGN)
    list(APPEND definitions -D${pair})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} ${definitions} -DINPUT=${input} -DOUTPUT=${output}
      -P ${PROJECT_SOURCE_DIR}/cmake/ConfigureFile.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/ConfigureFile.cmake
    COMMENT "Writing ${output}"
    VERBATIM)
endfunction()

set(lumiwand_update_po_commands
  COMMAND ${LUMIWAND_XGETTEXT} --from-code=UTF-8 --package-name=Lumiwand
    "--copyright-holder=Lumiwand developers"
    --package-version=${PROJECT_VERSION} --msgid-bugs-address=${LUMIWAND_HOMEPAGE}
    --directory=${PROJECT_SOURCE_DIR} --files-from=${LUMIWAND_PO_DIR}/POTFILES
    --output=${LUMIWAND_PO_DIR}/lumiwand.pot)
foreach(catalogue IN LISTS lumiwand_catalogues)
  list(APPEND lumiwand_update_po_commands
    COMMAND ${LUMIWAND_MSGMERGE} --quiet --update --backup=none --previous
      ${catalogue} ${LUMIWAND_PO_DIR}/lumiwand.pot)
endforeach()
add_custom_target(lumiwand_update_po ${lumiwand_update_po_commands}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Collecting the launcher's and description's texts into po/"
  VERBATIM)
