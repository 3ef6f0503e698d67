#include "internet/http/body_capacity.hpp"

#include <algorithm>

namespace vantle::internet::http {

std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::optional<std::uint64_t> announced,
                           std::size_t max_size) {
    if (needed <= capacity) return capacity;
    if (announced && *announced >= needed) {
        // A length beyond the largest string (which the caller refuses before
        // any byte) grows no further than that string, unless `needed` does.
        const std::uint64_t length = std::max<std::uint64_t>(std::min<std::uint64_t>(*announced, max_size), needed);
        const std::uint64_t step = std::max<std::uint64_t>(needed, std::uint64_t{capacity} * announced_growth_factor);
        // A step to half the length or beyond goes to the length: the last
        // copy is then of less than half the length, not of nearly all of it,
        // and a body moves at most once for each eightfold step below that.
        return static_cast<std::size_t>(step >= length / 2 ? length : step);
    }
    const std::size_t doubled = capacity > max_size / 2 ? max_size : capacity * 2;
    return std::max(needed, doubled);
}

void set_capacity(std::string& body, std::size_t capacity) {
    if (capacity < body.size() || capacity == body.capacity()) return;
    std::string fresh;
    // An empty string's reserve is exact only from twice its inline room;
    // below that, the sized constructor is.
    if (capacity < 2 * fresh.capacity()) {
        std::string sized(capacity, '\0');
        sized.clear();
        fresh.swap(sized);
    } else {
        fresh.reserve(capacity);
    }
    fresh.append(body);
    body.swap(fresh);
}

}  // namespace vantle::internet::http
