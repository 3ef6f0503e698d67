/*
 * Gives the progress hooks their default: arguments are ignored and true lets the exchange
 * continue, so a derived monitor overrides only what it watches, and a plain one serves where
 * nothing is watched.
 */
#include "internet/http/monitor.hpp"

namespace vantle::internet::http {

bool monitor_type::on_request(const std::string&, const std::string&) { return true; }
bool monitor_type::on_status(int) { return true; }
bool monitor_type::on_request_header(const std::string&, const std::string&) { return true; }
bool monitor_type::on_response_header(const std::string&, const std::string&) { return true; }
bool monitor_type::on_request_body(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t) { return true; }
bool monitor_type::on_response_body(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t) { return true; }

}  // namespace vantle::internet::http
