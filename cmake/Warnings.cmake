# One interface target carries the project's warning policy; every target links it.
add_library(lumiwand_warnings INTERFACE)
target_compile_options(lumiwand_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Wshadow)
if(LUMIWAND_WARNINGS_AS_ERRORS)
  target_compile_options(lumiwand_warnings INTERFACE -Werror)
endif()
