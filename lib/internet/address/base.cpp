#include "internet/address/base.hpp"

#include <cstring>

namespace vantle::internet::address {

bool base::operator==(const base& other) const {
    return size() == other.size() && std::memcmp(data(), other.data(), static_cast<std::size_t>(size())) == 0;
}

bool base::operator!=(const base& other) const { return !(*this == other); }

bool base::operator<(const base& other) const {
    if (size() != other.size()) return size() < other.size();
    return std::memcmp(data(), other.data(), static_cast<std::size_t>(size())) < 0;
}

}  // namespace vantle::internet::address
