#pragma once

#include "internet/transport/errors.hpp"

namespace vantle::internet::transport::tcp {

// A buffered byte stream over a connected socket.
class base {
public:
    VANTLE_EXCEPTION(connection_failed, transport::generic, "connection_failed");
    VANTLE_EXCEPTION(connection_closed, connection_failed, "connection_closed");
    VANTLE_EXCEPTION(connection_refused, connection_failed, "connection_refused");
    VANTLE_EXCEPTION(connection_reset, connection_failed, "connection_reset");
    VANTLE_EXCEPTION(connection_timed_out, connection_failed, "connection_timed_out");
    VANTLE_EXCEPTION(network_unreachable, connection_failed, "network_unreachable");
    VANTLE_EXCEPTION(host_unreachable, connection_failed, "host_unreachable");
};

}  // namespace vantle::internet::transport::tcp
