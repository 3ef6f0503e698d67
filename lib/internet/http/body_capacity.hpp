#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantle::internet::http {

// Storage reserved for a body from "Content-Length" before any of it has
// arrived; beyond it the body grows as its bytes come.
constexpr std::size_t max_body_reservation = 4 * 1024 * 1024;
// How far a body with an announced length may grow past the bytes it holds
// in one step: bytes that have arrived justify the storage, the
// announcement alone does not. With the step to the length below, a body
// of 64 MiB is copied once, at 4 MiB, and no capacity passes sixteen times
// the bytes held.
constexpr std::size_t announced_growth_factor = 8;

// The capacity for a body held in a string that needs room for `needed`
// bytes, now at `capacity`, as the string `max_size` allows. With an
// announced length (which `needed` never passes) it grows by
// announced_growth_factor, straight to the length once a step reaches half
// of it, and never passes it; without one it doubles. Neither passes
// `max_size` (a length beyond it counts as `max_size`) unless `needed` does.
std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::optional<std::uint64_t> announced,
                           std::size_t max_size);

// Gives `body` a capacity of exactly `capacity` (at least its size), keeping
// its bytes. This library's reserve() raises a request below twice the
// current capacity to twice it; a fresh string takes the size it is asked.
void set_capacity(std::string& body, std::size_t capacity);

}  // namespace vantle::internet::http
