# The native build: clang 14 for this machine, every target under
# AddressSanitizer and UndefinedBehaviorSanitizer, the first report fatal.
# Libraries and tests also carry the fuzzer's coverage counters, so that the
# fuzz targets (fuzz/) link against the same objects.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The native build needs clang (CMAKE_CXX_COMPILER=clang++-14)")
endif()
set(vantle_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${vantle_sanitizers} -fsanitize=fuzzer-no-link -g)
add_link_options(${vantle_sanitizers})
