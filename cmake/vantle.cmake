# Helpers that give every target of the project the same rules.

function(vantle_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wformat=2 -Wshadow -Wold-style-cast
    $<$<BOOL:${VANTLE_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# vantle_library(NAME [SOURCES...] [WINDOWS_SOURCES...] [DEPENDS libs...] [WINDOWS_DEPENDS libs...])
# A static library of one module; its headers are included as "module/x.hpp".
# SOURCES are the portable core: they include no Windows header, and the
# native build (VANTLE_NATIVE) compiles them, and only them, for this machine.
# WINDOWS_SOURCES need the Windows API and build for Windows only; a module
# with no SOURCES is Windows code only, and the native build makes no
# library of it. WINDOWS_DEPENDS are linked in the Windows build only (the
# system's import libraries). Natively every DEPENDS must be a library of
# the project: a portable core that needs Windows code fails to configure.
function(vantle_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;WINDOWS_SOURCES;DEPENDS;WINDOWS_DEPENDS" ${ARGN})
  set(sources ${arg_SOURCES})
  set(depends ${arg_DEPENDS})
  if(VANTLE_NATIVE)
    if(NOT sources)
      return()
    endif()
  else()
    list(APPEND sources ${arg_WINDOWS_SOURCES})
    list(APPEND depends ${arg_WINDOWS_DEPENDS})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(${name} PUBLIC ${depends})
  if(VANTLE_NATIVE)
    set_target_properties(${name} PROPERTIES LINK_LIBRARIES_ONLY_TARGETS ON)
  endif()
  vantle_warnings(${name})
endfunction()

# One CTest entry of a GoogleTest program, judged by tools/wine-run --gtest.
function(_vantle_add_gtest test_name target verdict locks)
  add_test(NAME ${test_name}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --gtest ${ARGN} $<TARGET_FILE:${target}> --gtest_color=no)
  set_tests_properties(${test_name} PROPERTIES TIMEOUT 300)
  if(verdict)
    set_tests_properties(${test_name} PROPERTIES PASS_REGULAR_EXPRESSION "${verdict}")
  endif()
  if(locks)
    set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()

# vantle_test(NAME SOURCES... [LIBRARIES libs...] [PROGRAMS targets...] [RESOURCE_LOCK locks...] [WIN64] [PORTABLE] [VERDICT regex])
# A GoogleTest program, run by CTest in the project's 32-bit Wine prefix and,
# with WIN64, also in the 64-bit one (as NAME_win64). Its entry point
# (lib/testing/windows/test_main.cpp) ends it with a crash report at a processor
# fault anywhere, callbacks from the system included. It passes only when it
# exits with 0, printed GoogleTest's closing summary and neither Wine nor the
# program reported a crash (tools/wine-run --gtest). Tests that change state
# shared across a prefix name it in RESOURCE_LOCK; each prefix has its own.
# VERDICT is for the harness's own tests, programs that it must judge
# failed: the test passes only when the harness's output matches the
# regular expression.
# PROGRAMS are the fixtures the test starts, built before it.
# A PORTABLE test needs no Windows call: the native build runs it too, under
# its sanitizers, and it links only portable libraries; the native build
# makes no other test.
function(vantle_test name)
  cmake_parse_arguments(arg "WIN64;PORTABLE" "VERDICT" "SOURCES;LIBRARIES;PROGRAMS;RESOURCE_LOCK" ${ARGN})
  if(VANTLE_NATIVE)
    if(arg_PORTABLE)
      add_executable(${name} ${arg_SOURCES})
      target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gmock GTest::gtest_main)
      set_target_properties(${name} PROPERTIES LINK_LIBRARIES_ONLY_TARGETS ON)
      vantle_warnings(${name})
      add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
      set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gmock vantle_test_main)
  vantle_warnings(${name})
  if(arg_PROGRAMS)
    add_dependencies(${name} ${arg_PROGRAMS})
  endif()
  _vantle_add_gtest(${name} ${name} "${arg_VERDICT}" "${arg_RESOURCE_LOCK}" ${VANTLE_WINE_PREFIX})
  if(arg_WIN64)
    list(TRANSFORM arg_RESOURCE_LOCK APPEND _win64 OUTPUT_VARIABLE locks64)
    _vantle_add_gtest(${name}_win64 ${name} "${arg_VERDICT}" "${locks64}" --win64 ${VANTLE_WINE_PREFIX64})
  endif()
endfunction()

# vantle_fixture(NAME SOURCES... [LIBRARIES libs...] [GUI])
# A small helper program that tests start as a real process: a Windows
# program, which the native build does not make.
function(vantle_fixture name)
  cmake_parse_arguments(arg "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
  if(VANTLE_NATIVE)
    return()
  endif()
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
