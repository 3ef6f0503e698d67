#pragma once

#include "coding/translate.hpp"
#include "core/exception.hpp"

namespace vantle::internet::http {

VANTLE_EXCEPTION(generic, vantle::exception, "http");
VANTLE_EXCEPTION(closed, generic, "closed");
VANTLE_EXCEPTION(aborted, generic, "aborted");
VANTLE_EXCEPTION(invalid_response, generic, "invalid_response");
// A URL that names no host a request can be sent to (check_host).
VANTLE_EXCEPTION(invalid_url, generic, "invalid_url");
// A chunk size followed by an extension (";name=value"), which this client
// does not read: still the code-word error that the size's decoding raised,
// with its message, for a caller that catches that.
VANTLE_EXCEPTION(chunk_extension, vantle::coding::translate::invalid_codeword, "chunk_extension");

}  // namespace vantle::internet::http
