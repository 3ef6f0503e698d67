#pragma once

#include <map>
#include <string>

#include "text/search.hpp"

namespace vantle::internet::http {

// Header names compare without regard to ASCII letter case; a key keeps the
// case it was created with. Iteration runs in ascending lowered order.
using header_map = std::map<std::string, std::string, less_nocase_order>;

}  // namespace vantle::internet::http
