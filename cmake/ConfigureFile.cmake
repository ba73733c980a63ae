# configure_file as a build step: cmake -DINPUT=... -DOUTPUT=... [-DNAME=VALUE...] -P ConfigureFile.cmake
# Replaces @NAME@ only, as the .in files of resources/ are written for.
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "ConfigureFile.cmake needs -DINPUT=<file> and -DOUTPUT=<file>")
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
