#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The system's own HTTP clients, reading a body in pieces of a given size.
// Their headers cannot share a translation unit.
struct target {
    std::string host;
    unsigned short port;
    std::string path;
    std::string url() const { return "http://" + host + ":" + std::to_string(port) + path; }
};

// How a contender reads: the size of each read, and whether the body is
// kept (appended to one string, reserved for the announced length when
// the server gives one) or dropped.
struct reading {
    std::size_t size;
    bool keep;
};

// The body bytes received; 0 when the request failed.
std::uint64_t winhttp_get(const target& where, const reading& how);
std::uint64_t wininet_get(const target& where, const reading& how);
