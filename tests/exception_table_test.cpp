// Every exception class of the library: its dotted name, its what() text and
// the handlers that catch it.
#include "coding/translate.hpp"
#include "gui/base.hpp"
#include "internet/address/errors.hpp"
#include "internet/environment/errors.hpp"
#include "internet/http/errors.hpp"
#include "internet/transport/errors.hpp"
#include "internet/transport/tcp/base.hpp"
#include "registry/errors.hpp"
#include "text/unicode.hpp"
#include "variant/variant.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace env = vantle::internet::environment;
namespace addr = vantle::internet::address;
namespace http = vantle::internet::http;
namespace transport = vantle::internet::transport;
using tcp = vantle::internet::transport::tcp::base;
namespace reg = vantle::registry2;
namespace uni = vantle::unicode;
namespace tr = vantle::coding::translate;

// The module roots a class must be caught by, as bits.
enum root : unsigned {
    none = 0,
    unicode_root = 1 << 0,
    gui_root = 1 << 1,
    environment_root = 1 << 2,
    address_root = 1 << 3,
    http_root = 1 << 4,
    registry_root = 1 << 5,
    variant_root = 1 << 6,
    transport_root = 1 << 7,
    connection_root = 1 << 8,
    translate_root = 1 << 9,
};

struct row {
    const char* name;
    std::function<void(const std::string&)> raise;
    unsigned roots;
};

template <class exception_class>
std::function<void(const std::string&)> raiser() {
    return [](const std::string& message) { throw exception_class(message); };
}

// Which module roots catch what `raise` throws.
unsigned catching_roots(const row& r) {
    unsigned roots = none;
    const auto probe = [&](unsigned bit, auto handler_type) {
        using handler = decltype(handler_type);
        try {
            r.raise("");
        } catch (const handler&) {
            roots |= bit;
        } catch (...) {
        }
    };
    probe(unicode_root, uni::generic(""));
    probe(gui_root, vantle::gui::base::generic(""));
    probe(environment_root, env::generic(""));
    probe(address_root, addr::generic(""));
    probe(http_root, http::generic(""));
    probe(registry_root, reg::generic(""));
    probe(variant_root, vantle::variant::generic(""));
    probe(transport_root, transport::generic(""));
    probe(connection_root, tcp::connection_failed(""));
    probe(translate_root, tr::generic(""));
    return roots;
}

const std::vector<row>& table() {
    static const std::vector<row> rows = {
        {"", raiser<vantle::exception>(), none},
        {"unicode", raiser<uni::generic>(), unicode_root},
        {"unicode.out_of_memory", raiser<uni::out_of_memory>(), unicode_root},
        {"unicode.invalid_codepage", raiser<uni::invalid_codepage>(), unicode_root},
        {"unicode.unmappable_character", raiser<uni::unmappable_character>(), unicode_root},
        {"gui", raiser<vantle::gui::base::generic>(), gui_root},
        {"internet.environment", raiser<env::generic>(), environment_root},
        {"internet.environment.subsystem_not_ready", raiser<env::subsystem_not_ready>(), environment_root},
        {"internet.environment.version_not_supported", raiser<env::version_not_supported>(), environment_root},
        {"internet.environment.subsystem_failed", raiser<env::subsystem_failed>(), environment_root},
        {"internet.address", raiser<addr::generic>(), address_root},
        {"internet.address.invalid_address_format", raiser<addr::invalid_address_format>(), address_root},
        {"internet.address.host_not_found", raiser<addr::host_not_found>(), address_root},
        {"internet.address.service_not_found", raiser<addr::service_not_found>(), address_root},
        {"http", raiser<http::generic>(), http_root},
        {"http.closed", raiser<http::closed>(), http_root},
        {"http.aborted", raiser<http::aborted>(), http_root},
        {"http.invalid_response", raiser<http::invalid_response>(), http_root},
        {"http.invalid_url", raiser<http::invalid_url>(), http_root},
        {"registry2", raiser<reg::generic>(), registry_root},
        {"registry2.key_error", raiser<reg::key_error>(), registry_root},
        {"registry2.value_error", raiser<reg::value_error>(), registry_root},
        {"registry2.type_mismatch", raiser<reg::type_mismatch>(), registry_root},
        {"registry2.size_mismatch", raiser<reg::size_mismatch>(), registry_root},
        {"variant", raiser<vantle::variant::generic>(), variant_root},
        {"internet.transport", raiser<transport::generic>(), transport_root},
        {"internet.transport.not_a_socket", raiser<transport::not_a_socket>(), transport_root},
        {"internet.transport.address_in_use", raiser<transport::address_in_use>(), transport_root},
        {"internet.transport.address_not_valid", raiser<transport::address_not_valid>(), transport_root},
        {"internet.transport.connection_failed", raiser<tcp::connection_failed>(), transport_root | connection_root},
        {"internet.transport.connection_failed.connection_closed", raiser<tcp::connection_closed>(),
         transport_root | connection_root},
        {"internet.transport.connection_failed.connection_refused", raiser<tcp::connection_refused>(),
         transport_root | connection_root},
        {"internet.transport.connection_failed.connection_reset", raiser<tcp::connection_reset>(),
         transport_root | connection_root},
        {"internet.transport.connection_failed.connection_timed_out", raiser<tcp::connection_timed_out>(),
         transport_root | connection_root},
        {"internet.transport.connection_failed.network_unreachable", raiser<tcp::network_unreachable>(),
         transport_root | connection_root},
        {"internet.transport.connection_failed.host_unreachable", raiser<tcp::host_unreachable>(),
         transport_root | connection_root},
        {"translate", raiser<tr::generic>(), translate_root},
        {"translate.invalid_codeword", raiser<tr::invalid_codeword>(), translate_root},
        {"translate.invalid_codeword.chunk_extension", raiser<http::chunk_extension>(), translate_root},
    };
    return rows;
}

TEST(exception_table, every_class_has_its_dotted_name_and_parents) {
    for (const row& r : table()) {
        SCOPED_TRACE(r.name);
        try {
            r.raise("");
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& caught) {
            EXPECT_EQ(std::string(caught.what()), std::string(r.name) + "[]");
            const auto* own = dynamic_cast<const vantle::exception*>(&caught);
            ASSERT_NE(own, nullptr);
            EXPECT_STREQ(own->name(), r.name);
            EXPECT_STREQ(own->message(), "");
        }
        EXPECT_EQ(catching_roots(r), r.roots);
    }
}

TEST(exception_table, what_wraps_the_message_and_stays_stable) {
    for (const row& r : table()) {
        SCOPED_TRACE(r.name);
        try {
            r.raise("RegOpenKeyEx() failed: handle -2147483646 (5)");
        } catch (const vantle::exception& caught) {
            const std::string expected = std::string(r.name) + "[RegOpenKeyEx() failed: handle -2147483646 (5)]";
            EXPECT_EQ(caught.what(), expected);
            EXPECT_EQ(caught.what(), expected);
        }
    }
}

}  // namespace
