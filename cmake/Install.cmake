# Where an installed Lumiwand puts its files. The program finds its sounds at
# <bin>/../share/lumiwand/sounds, so the data folder must sit beside the program folder under the
# same prefix; anything else would install a program that plays nothing.
set(LUMIWAND_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/lumiwand)
set(LUMIWAND_INSTALL_SOUNDS_DIR ${LUMIWAND_INSTALL_DATA_DIR}/sounds)
set(LUMIWAND_INSTALL_MOTION_DIR ${LUMIWAND_INSTALL_DATA_DIR}/motion)
set(LUMIWAND_INSTALL_TRANSLATIONS_DIR ${LUMIWAND_INSTALL_DATA_DIR}/translations)
# What the program looks for beside itself; the desktop and the window read these as
# LUMIWAND_SOUNDS_BESIDE_BINARY, LUMIWAND_DEMO_BESIDE_BINARY and LUMIWAND_TRANSLATIONS_BESIDE_BINARY
# (lumiwand_buildinfo).
set(LUMIWAND_DATA_BESIDE_BINARY ../share/lumiwand)
set(LUMIWAND_SOUNDS_BESIDE_BINARY ${LUMIWAND_DATA_BESIDE_BINARY}/sounds)
set(LUMIWAND_DEMO_BESIDE_BINARY ${LUMIWAND_DATA_BESIDE_BINARY}/motion/demo.motion)
set(LUMIWAND_TRANSLATIONS_BESIDE_BINARY ${LUMIWAND_DATA_BESIDE_BINARY}/translations)
# The build tree has the installed shape: the program in <build>/bin, its data in
# <build>/share/lumiwand, so a built program finds its sounds and demo as an installed one does.
set(LUMIWAND_BUILD_BINARY_DIR ${CMAKE_BINARY_DIR}/bin)
cmake_path(APPEND LUMIWAND_BUILD_BINARY_DIR ${LUMIWAND_DATA_BESIDE_BINARY}
  OUTPUT_VARIABLE LUMIWAND_BUILD_DATA_DIR)
cmake_path(NORMAL_PATH LUMIWAND_BUILD_DATA_DIR)
set(LUMIWAND_SOUNDS_DIR ${LUMIWAND_BUILD_DATA_DIR}/sounds)
set(LUMIWAND_BUILD_DEMO_RECORDING ${LUMIWAND_BUILD_DATA_DIR}/motion/demo.motion)

foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR CMAKE_INSTALL_DOCDIR)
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
# The Help menu opens the README, found from the program's folder as the sounds are.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_DOCDIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
  OUTPUT_VARIABLE LUMIWAND_HELP_BESIDE_BINARY)
cmake_path(APPEND LUMIWAND_HELP_BESIDE_BINARY README.md)
install(FILES ${PROJECT_SOURCE_DIR}/resources/70-lumiwand-accelerometers.rules
  ${PROJECT_SOURCE_DIR}/resources/70-lumiwand-controller-lights.rules DESTINATION lib/udev/rules.d)
