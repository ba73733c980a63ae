# Debian's hardening build flags (stack protector, fortified libc calls, full RELRO with
# immediate binding, control-flow protection), taken from dpkg-buildflags so that our package is
# built the way the distribution builds its own. Optimisation and debug levels stay with the build
# type, and the sanitizer and fuzzing builds keep their own instrumentation: fortified calls would
# hide the very overflows those builds look for.
option(LUMIWAND_HARDENING "Build with the distribution's hardening flags" ON)
find_program(LUMIWAND_DPKG_BUILDFLAGS dpkg-buildflags)

function(lumiwand_hardening_flags kind out_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${LUMIWAND_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # Only the hardening flags: -O and -g follow the build type, and a file-prefix map would give
  # every checkout its own compiler cache entries.
  list(FILTER flags INCLUDE REGEX
    "^(-fstack-protector|-fstack-clash-protection|-fcf-protection|-D_FORTIFY_SOURCE|-Wformat|-Werror=format-security|-Wl,-z,)")
  set(${out_var} ${flags} PARENT_SCOPE)
endfunction()

string(TOUPPER "${CMAKE_BUILD_TYPE}" lumiwand_build_type)
if(LUMIWAND_HARDENING AND LUMIWAND_DPKG_BUILDFLAGS AND NOT LUMIWAND_BUILD_FUZZ
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize"
   AND NOT lumiwand_build_type STREQUAL "DEBUG")
  lumiwand_hardening_flags(CPPFLAGS lumiwand_cppflags)
  lumiwand_hardening_flags(CXXFLAGS lumiwand_cxxflags)
  lumiwand_hardening_flags(LDFLAGS lumiwand_ldflags)
  add_compile_options(${lumiwand_cppflags} ${lumiwand_cxxflags})
  add_link_options(${lumiwand_ldflags})
  list(JOIN lumiwand_cppflags " " lumiwand_cppflags_text)
  list(JOIN lumiwand_cxxflags " " lumiwand_cxxflags_text)
  list(JOIN lumiwand_ldflags " " lumiwand_ldflags_text)
  message(STATUS "Hardening flags: ${lumiwand_cppflags_text} ${lumiwand_cxxflags_text} "
    "${lumiwand_ldflags_text}")
endif()
