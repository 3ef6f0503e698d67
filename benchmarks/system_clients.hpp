#pragma once

#include <cstdint>
#include <string>

// The system's own HTTP clients, each reading a body in pieces of 64 KiB
// and keeping none of it. Their headers cannot share a translation unit.
struct target {
    std::string host;
    unsigned short port;
    std::string path;
    std::string url() const { return "http://" + host + ":" + std::to_string(port) + path; }
};

// The body bytes received; 0 when the request failed.
std::uint64_t winhttp_get(const target& where);
std::uint64_t wininet_get(const target& where);
