# Where an installed Lumiwand puts its files. The program finds its sounds at
# <bin>/../share/lumiwand/sounds, so the data folder must sit beside the program folder under the
# same prefix; anything else would install a program that plays nothing.
set(LUMIWAND_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/lumiwand)
set(LUMIWAND_INSTALL_SOUNDS_DIR ${LUMIWAND_INSTALL_DATA_DIR}/sounds)
set(LUMIWAND_INSTALL_MOTION_DIR ${LUMIWAND_INSTALL_DATA_DIR}/motion)
set(LUMIWAND_SOUNDS_BESIDE_BINARY ../share/lumiwand/sounds)

foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} is ${${dir}}: Lumiwand installs relative to the prefix, "
      "so that the program finds its sounds beside it; give a relative path")
  endif()
endforeach()
cmake_path(APPEND CMAKE_INSTALL_BINDIR ${LUMIWAND_SOUNDS_BESIDE_BINARY}
  OUTPUT_VARIABLE lumiwand_sounds_seen_from_binary)
cmake_path(NORMAL_PATH lumiwand_sounds_seen_from_binary)
cmake_path(NORMAL_PATH LUMIWAND_INSTALL_SOUNDS_DIR OUTPUT_VARIABLE lumiwand_sounds_installed)
if(NOT lumiwand_sounds_seen_from_binary STREQUAL lumiwand_sounds_installed)
  message(FATAL_ERROR "The program in ${CMAKE_INSTALL_BINDIR} looks for its sounds in "
    "${lumiwand_sounds_seen_from_binary}, but they would be installed in "
    "${lumiwand_sounds_installed}; keep CMAKE_INSTALL_BINDIR=bin and CMAKE_INSTALL_DATADIR=share")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/70-lumiwand-accelerometers.rules
  ${PROJECT_SOURCE_DIR}/resources/70-lumiwand-controller-lights.rules DESTINATION lib/udev/rules.d)
