#pragma once

#include <cstdint>
#include <string>

namespace vantle::internet::http {

// Told of an exchange's progress, on the exchange's thread; any operation
// that answers false stops the exchange with `aborted`. The base watches
// nothing and always answers true.
class monitor_type {
public:
    virtual ~monitor_type() = default;
    virtual bool on_request(const std::string& method, const std::string& path);
    virtual bool on_status(int status);
    virtual bool on_request_header(const std::string& name, const std::string& value);
    virtual bool on_response_header(const std::string& name, const std::string& value);
    virtual bool on_request_body(const std::string& body, std::uint32_t offset, std::uint32_t piece,
                                 std::uint32_t total);
    // `received` so far, its length, the length of the piece just appended,
    // and the announced "Content-Length" (0 when there is none).
    virtual bool on_response_body(const std::string& received, std::uint32_t length, std::uint32_t piece,
                                  std::uint32_t announced);
};

}  // namespace vantle::internet::http
