#pragma once

#include "internet/transport/tcp/base.hpp"

namespace vantle::internet::transport::tcp {

// The plain TCP stream: flush is one send loop, fill one recv of up to
// receive_size bytes into the receive buffer's free space, fill_into the
// same recv into the caller's memory.
class raw : public base {
public:
    void flush() override;
    void fill() override;

protected:
    std::size_t fill_into(char* into, std::size_t most) override;

private:
    // The positive count received into `buffer`; raises on 0 or an error.
    int receive(char* buffer, int size);
    // Sends all `count` bytes, repeating partial sends.
    void send(const char* bytes, unsigned count);
};

}  // namespace vantle::internet::transport::tcp
