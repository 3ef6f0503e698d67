# Helpers that give every target of the project the same rules.

function(vantle_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wformat=2 -Wshadow -Wold-style-cast
    $<$<BOOL:${VANTLE_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# vantle_library(NAME SOURCES... [DEPENDS libs...])
# A static library of one module; its headers are included as "module/x.hpp".
function(vantle_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
  vantle_warnings(${name})
endfunction()

# A GoogleTest program passes only when it printed its summary line and
# failed nothing: under Wine a program that dies of an unhandled exception
# can still end with status 0, and says so only on its output.
function(vantle_judge_by_summary test)
  set_tests_properties(${test} PROPERTIES
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|wine: Unhandled|Unhandled exception: ")
endfunction()

# vantle_test(NAME SOURCES... [LIBRARIES libs...] [RESOURCE_LOCK locks...] [WIN64])
# A GoogleTest program, run by CTest in the project's 32-bit Wine prefix and,
# with WIN64, also in the 64-bit one (as NAME_win64). Tests that change state
# shared across a prefix name it in RESOURCE_LOCK; each prefix has its own.
function(vantle_test name)
  cmake_parse_arguments(arg "WIN64" "" "SOURCES;LIBRARIES;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gmock GTest::gtest_main)
  vantle_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  vantle_judge_by_summary(${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(arg_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${arg_RESOURCE_LOCK}")
  endif()
  if(arg_WIN64)
    add_test(NAME ${name}_win64
      COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --buffered --win64 ${VANTLE_WINE_PREFIX64}
              $<TARGET_FILE:${name}> --gtest_color=no)
    vantle_judge_by_summary(${name}_win64)
    set_tests_properties(${name}_win64 PROPERTIES TIMEOUT 300)
    if(arg_RESOURCE_LOCK)
      list(TRANSFORM arg_RESOURCE_LOCK APPEND _win64 OUTPUT_VARIABLE locks64)
      set_tests_properties(${name}_win64 PROPERTIES RESOURCE_LOCK "${locks64}")
    endif()
  endif()
endfunction()

# vantle_fixture(NAME SOURCES... [LIBRARIES libs...] [GUI])
# A small helper program that tests start as a real process.
function(vantle_fixture name)
  cmake_parse_arguments(arg "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  if(arg_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  vantle_warnings(${name})
endfunction()

# Compiles every header of `folder` on its own, once bare and once after
# <windows.h>, so that each one includes what it needs.
function(vantle_header_check folder)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.hpp)
  set(sources)
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    string(MAKE_C_IDENTIFIER ${relative} stem)
    set(bare ${CMAKE_BINARY_DIR}/header_check/${stem}.cpp)
    set(after_windows ${CMAKE_BINARY_DIR}/header_check/${stem}_windows.cpp)
    file(CONFIGURE OUTPUT ${bare} CONTENT "#include \"${header}\"\n")
    file(CONFIGURE OUTPUT ${after_windows} CONTENT "#include <windows.h>\n#include \"${header}\"\n")
    list(APPEND sources ${bare} ${after_windows})
  endforeach()
  add_library(header_check OBJECT ${sources})
  target_include_directories(header_check PRIVATE ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR}/app)
  vantle_warnings(header_check)
endfunction()
