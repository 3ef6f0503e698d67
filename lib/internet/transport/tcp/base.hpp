#pragma once

#include <cstddef>

#include "internet/transport/base.hpp"
#include "internet/transport/errors.hpp"
#include "internet/transport/tcp/receive_size.hpp"
#include "internet/transport/tcp/stream.hpp"

namespace vantle::internet::transport::tcp {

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
