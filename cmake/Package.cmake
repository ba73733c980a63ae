# The Debian package: `cpack -G DEB` in a build folder (scripts/package does it from the release
# preset). Library dependencies come from dpkg-shlibdeps where it exists; the parts Qt and the
# desktop load at run time, which no linker sees, are named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumiwand)
set(CPACK_PACKAGE_VENDOR "Lumiwand developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian wants the extended description in lines that fit an 80-column terminal; CPack indents
# each line, so every line here stays under 72 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lumiwand reads a laptop's built-in motion sensor ten times a second\n"
  "and answers with sound: a hum while the blade is on, whooshes on fast\n"
  "swings and clashes on sharp jolts, with a flash of the keyboard light\n"
  "on every strike.\n"
  "\n"
  "Four live readouts show the motion, a debug panel tells whether the\n"
  "sensor works, and recorded motion can stand in for the sensor.")
set(CPACK_PACKAGE_CONTACT "${LUMIWAND_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMIWAND_PACKAGE_MAINTAINER}")
# A sound toy rather than a game in Debian's sense: games' programs belong in /usr/games, while
# this one must sit in bin/ beside its share/ folder to find its sounds.
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LUMIWAND_HOMEPAGE}")

# Loaded at run time: the window-system plugins, the SVG icon engine, xdg-open, which opens the
# download page and the mail draft, and Qt's own translations of its standard dialogs and buttons.
set(lumiwand_runtime_parts "qt6-qpa-plugins, libqt6svg6, xdg-utils, qt6-translations-l10n")
find_program(LUMIWAND_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LUMIWAND_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${lumiwand_runtime_parts}")
else()
  # Without dpkg-shlibdeps, the libraries the program links, as Debian 12 names them.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), "
    "libqt6network6 (>= 6.4), libqt6dbus6 (>= 6.4), libpulse0, libsndfile1, libevdev2, "
    "${lumiwand_runtime_parts}")
endif()
# Native Wayland windows; without it Qt still shows the window through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# A stripped install (as CPack makes) also drops the compiler's identification notes, as Debian's
# own packaging does; debugging tools never need them. Install rules run in the order they are
# declared, so this follows the program's own install step.
find_program(LUMIWAND_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${LUMIWAND_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumiwand\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

include(CPack)
