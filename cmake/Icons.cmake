# The icon at every size a desktop asks for. Menus and panels pick a bitmap of the exact size
# before they scale the SVG, so each size is rendered here from our own drawings; the smallest
# sizes come from a simplified drawing that stays legible at a few pixels.
find_program(LUMIWAND_RSVG_CONVERT rsvg-convert REQUIRED)

set(LUMIWAND_ICON_SOURCE ${PROJECT_SOURCE_DIR}/resources/lumiwand.svg)
set(LUMIWAND_SMALL_ICON_SOURCE ${PROJECT_SOURCE_DIR}/resources/lumiwand-small.svg)
set(LUMIWAND_SYMBOLIC_ICON_SOURCE ${PROJECT_SOURCE_DIR}/resources/lumiwand-symbolic.svg)
set(LUMIWAND_SMALL_ICON_SIZES 16 22 24)
set(LUMIWAND_LARGE_ICON_SIZES 32 48 64 128 256)
set(LUMIWAND_ICON_THEME_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

set(lumiwand_icon_files)
foreach(size ${LUMIWAND_SMALL_ICON_SIZES} ${LUMIWAND_LARGE_ICON_SIZES})
  if(size IN_LIST LUMIWAND_SMALL_ICON_SIZES)
    set(drawing ${LUMIWAND_SMALL_ICON_SOURCE})
  else()
    set(drawing ${LUMIWAND_ICON_SOURCE})
  endif()
  set(folder ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps)
  set(png ${folder}/${LUMIWAND_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${LUMIWAND_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND lumiwand_icon_files ${png})
  install(FILES ${png} DESTINATION ${LUMIWAND_ICON_THEME_DIR}/${size}x${size}/apps)
endforeach()
add_custom_target(lumiwand_icons ALL DEPENDS ${lumiwand_icon_files})

install(FILES ${LUMIWAND_ICON_SOURCE}
  DESTINATION ${LUMIWAND_ICON_THEME_DIR}/scalable/apps
  RENAME ${LUMIWAND_APP_ID}.svg)
install(FILES ${LUMIWAND_SYMBOLIC_ICON_SOURCE}
  DESTINATION ${LUMIWAND_ICON_THEME_DIR}/symbolic/apps
  RENAME ${LUMIWAND_APP_ID}-symbolic.svg)
