# Cross-compiles for 32-bit Windows with clang, the second compiler that
# ./check.sh holds the code to. Clang brings no C++ standard library for this
# target, so it borrows the one of the mingw-w64 GCC that the first build
# uses, with the same posix thread model; the C headers and the import
# libraries are mingw-w64's own. Links with lld.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(vantle_triple i686-w64-mingw32)
set(vantle_gcc ${vantle_triple}-g++-posix)

set(CMAKE_C_COMPILER   clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET   ${vantle_triple})
set(CMAKE_CXX_COMPILER_TARGET ${vantle_triple})
set(CMAKE_RC_COMPILER  ${vantle_triple}-windres)

# The sysroot keeps the host's /usr/include out of clang's search path.
set(CMAKE_SYSROOT /usr/${vantle_triple})
set(CMAKE_FIND_ROOT_PATH /usr/${vantle_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# GCC's C++ headers are the folders of its own search list that hold them;
# its libraries (libstdc++, libgcc) lie beside libstdc++.a.
# LC_ALL=C: the search list is found by its English heading.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${vantle_gcc} -x c++ -E -v -
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE gcc_report RESULT_VARIABLE gcc_status)
execute_process(COMMAND ${vantle_gcc} -print-file-name=libstdc++.a
  OUTPUT_VARIABLE gcc_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT gcc_status EQUAL 0 OR NOT IS_ABSOLUTE "${gcc_libstdcxx}")
  message(FATAL_ERROR "clang-i686: ${vantle_gcc} is needed for its C++ standard library")
endif()
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)End of search list"
  gcc_search "${gcc_report}")
string(REPLACE "\n" ";" gcc_search "${CMAKE_MATCH_1}")
set(gcc_cxx_includes)
foreach(folder IN LISTS gcc_search)
  string(STRIP "${folder}" folder)
  if(folder MATCHES "/include/c\\+\\+(/|$)")
    string(APPEND gcc_cxx_includes " -isystem ${folder}")
  endif()
endforeach()
if(NOT gcc_cxx_includes)
  message(FATAL_ERROR "clang-i686: ${vantle_gcc} names no C++ header folder")
endif()
get_filename_component(gcc_libraries "${gcc_libstdcxx}" DIRECTORY)

# GCC's libraries keep thread-local variables (std::call_once's) in emulated
# TLS, which clang must then use as well.
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls${gcc_cxx_includes}")
# Static runtime, as in the GCC build; -pthread links winpthreads, which the
# posix thread model's libstdc++ stands on. -B takes GCC's crtbegin.o, which
# hands the unwind tables to libgcc's unwinder: with mingw-w64's own, every
# throw ends the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-fuse-ld=lld -B${gcc_libraries} -L${gcc_libraries} -static -static-libgcc -static-libstdc++ -pthread")
