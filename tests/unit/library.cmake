# The library's sources and R's headers, for the builds that link the
# library against the recording host stand-in (the unit tests, the fuzz
# targets).  Sets SRC, UNIT, LIBRARY_SOURCES and R_INCLUDE_DIR.
execute_process(
  COMMAND Rscript -e "cat(R.home('include'))"
  OUTPUT_VARIABLE R_INCLUDE_DIR
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

get_filename_component(UNIT ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)
get_filename_component(SRC ${CMAKE_CURRENT_LIST_DIR}/../../src ABSOLUTE)
# Every service's source except the R registration hook, which needs libR.
file(GLOB_RECURSE LIBRARY_SOURCES ${SRC}/*.cpp)
list(FILTER LIBRARY_SOURCES EXCLUDE REGEX "/init\\.cpp$")
