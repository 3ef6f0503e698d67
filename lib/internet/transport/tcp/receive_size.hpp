#pragma once

#include <cstddef>

namespace vantle::internet::transport::tcp {

// Bytes asked for by one receive call of the socket stream (tcp::base):
// no receive brings more. Under Wine a recv costs the same whatever its
// size, so this sets the throughput of every stream; at 64 KiB, writing a
// stored body into fresh memory already costs a quarter or more of the
// time. Portable, so that the readers' tests and fuzz targets hand over
// pieces as large as a socket's.
#ifdef VANTLE_BENCHMARK_ONLY_RECEIVE_SIZE
// Set by nothing but the benchmark's second build of the library
// (benchmarks/CMakeLists.txt), to set the client beside bare loops of
// another size; the product never defines it.
constexpr std::size_t receive_size = VANTLE_BENCHMARK_ONLY_RECEIVE_SIZE;
#else
constexpr std::size_t receive_size = std::size_t{256} * 1024;
#endif

}  // namespace vantle::internet::transport::tcp
