// The reading of a registry value's raw bytes, on bytes another program
// could have written. Input: the stored type, the type asked for, a source
// length and what its expansion adds (16 bits each, least significant byte
// first), then the value's bytes. Checks, besides that nothing faults:
// - the text is the bytes' whole units, unit by unit, and drops a zero unit
//   at the end (the stored terminator) and nothing else;
// - a string read takes a value stored as text or as text to expand, a
//   number read a DWORD, and nothing else; the message names the value as
//   given, however the name reads to printf;
// - an expansion is refused exactly when the system could have cut it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "registry/value_bytes.hpp"

namespace {

using namespace vantle::registry2;

template <class action_type>
std::string what_of(action_type&& action) {
    try {
        action();
    } catch (const generic& failure) {
        return failure.what();
    }
    return std::string();
}

void check_text(const unsigned char* bytes, std::size_t size) {
    const std::wstring text = text_of_bytes(bytes, size);
    const std::size_t units = size / 2;
    const bool terminated = units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0;
    FUZZ_CHECK(text.size() == (terminated ? units - 1 : units), "the text is not the units less one terminator");
    for (std::size_t at = 0; at < text.size(); ++at) {
        FUZZ_CHECK(text[at] == static_cast<wchar_t>(bytes[2 * at] | bytes[2 * at + 1] << 8),
                   "a unit differs from its bytes");
    }
}

void check_type(std::uint32_t found, std::uint32_t expected, const std::string& name) {
    // The stored types that each read takes; no read asks for another type.
    if (expected == value_type::string || expected == value_type::dword) {
        const bool taken = expected == value_type::string
                               ? found == value_type::string || found == value_type::expand_string
                               : found == value_type::dword;
        FUZZ_CHECK(type_fits(found, expected) == taken, "stored as " + std::to_string(found) +
                                                            (taken ? " not taken" : " taken") + " by a read of " +
                                                            std::to_string(expected));
    }
    // The message shows the name as a C string does: up to its first zero.
    const std::string shown = name.c_str();
    const std::string what = what_of([&] { raise_type_error(found, expected, name); });
    if (found == value_type::none) {
        FUZZ_CHECK(what == "registry2.value_error[Not found: value \"" + shown + "\"]",
                   "a wrong \"Not found\" message");
    } else {
        FUZZ_CHECK(what == "registry2.type_mismatch[Type mismatch: value \"" + shown + "\" expected " +
                               std::to_string(static_cast<int>(expected)) + " found " +
                               std::to_string(static_cast<int>(found)) + "]",
                   "a wrong type mismatch message");
    }
}

// The system reads at most 32,766 units of a source, and stops a result at
// that length while reporting success.
void check_expansion(std::size_t source, std::size_t growth) {
    const std::size_t most = expansion_limit_units - 1;
    const std::size_t read = source < most ? source : most;
    const std::size_t result = read + growth < most ? read + growth : most;
    const bool accepted = expansion_source_fits(source) && expansion_is_whole(result);
    const bool cut = read != source || result != read + growth;
    FUZZ_CHECK(!(accepted && cut), "a cut expansion is accepted");
    // A result one unit short of the system's limit cannot have been cut.
    FUZZ_CHECK(accepted == (source + growth < most), "an expansion that no system cuts is refused");
}

// The buffer holds the most that the system expands.
static_assert(expansion_buffer_units >= expansion_limit_units);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const std::uint32_t found = data[0];
    const std::uint32_t expected = data[1];
    const std::size_t source = data[2] | static_cast<std::size_t>(data[3]) << 8;
    const std::size_t growth = data[4] | static_cast<std::size_t>(data[5]) << 8;
    const unsigned char* bytes = data + 6;
    const std::size_t byte_count = size - 6;

    check_text(bytes, byte_count);
    const std::string name(reinterpret_cast<const char*>(bytes), byte_count < 12 ? byte_count : 12);
    check_type(found, expected, name);
    check_expansion(source, growth);
    // A stored text to expand is as long as its bytes say.
    check_expansion(text_of_bytes(bytes, byte_count).size(), growth);
    return 0;
}
