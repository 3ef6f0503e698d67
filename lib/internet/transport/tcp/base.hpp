#pragma once

#include <cstddef>

#include "internet/transport/base.hpp"
#include "internet/transport/errors.hpp"
#include "internet/transport/tcp/stream.hpp"

namespace vantle::internet::transport::tcp {

// Bytes asked for by one receive call. Under Wine a recv costs the same
// whatever its size, so this sets the throughput of every stream; at
// 64 KiB, writing a stored body into fresh memory already costs a quarter
// or more of the time.
#ifdef VANTLE_BENCHMARK_ONLY_RECEIVE_SIZE
// Set by nothing but the benchmark's second build of the library
// (benchmarks/CMakeLists.txt), to set the client beside bare loops of
// another size; the product never defines it.
constexpr std::size_t receive_size = VANTLE_BENCHMARK_ONLY_RECEIVE_SIZE;
#else
constexpr std::size_t receive_size = 256 * 1024;
#endif

// How long one receive waits for data once set_receive_timeout() has run.
constexpr DWORD receive_timeout_milliseconds = 30000;

// A connected socket as a byte stream: the socket's owner (transport::base)
// and the buffered operations (stream). Every operation blocks its caller
// and raises the transport's exceptions (or the environment's).
class base : public transport::base, public stream {
public:
    // A stream socket for the address's family. On an object that already
    // holds a socket, closes that one first and empties both buffers: the
    // object then stands for the new stream alone.
    void open(const address::base& address) override;
    void connect(const address::base& address);
    // Receives then wait at most receive_timeout_milliseconds.
    void set_receive_timeout();
};

}  // namespace vantle::internet::transport::tcp
