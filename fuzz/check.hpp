#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// What the fuzz targets share: a check whose failure says what failed and
// aborts, so that libFuzzer keeps the input as a crash, and a reader of the
// fuzzer's bytes from the front.
namespace fuzz {

[[noreturn]] inline void failed(const char* condition, const char* file, int line, const std::string& details) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)%s%s\n", condition, file, line, details.empty() ? "" : ": ",
                 details.c_str());
    std::fflush(stderr);
    std::abort();
}

// The bytes shown in a failure message: printable ASCII as it is, the rest
// as \xHH, cut after `most` bytes.
inline std::string shown(const std::string& bytes, std::size_t most = 200) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size() && at < most; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            text += escaped;
        }
    }
    if (bytes.size() > most) text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

// Takes the fuzzer's bytes from the front; past the end every byte reads 0.
class input_bytes {
public:
    input_bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ == size_; }
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // `count` bytes (at most 8), least significant first.
    std::uint64_t number(int count) {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 8 * count; shift += 8) value |= std::uint64_t{byte()} << shift;
        return value;
    }
    // The next `count` bytes, fewer at the end.
    std::string take(std::size_t count) {
        const std::size_t taken = count < left() ? count : left();
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return bytes;
    }
    std::string rest() { return take(left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace fuzz

// Fails the run, printing the condition and `details` (a std::string,
// evaluated only on failure), unless `condition` holds.
#define FUZZ_CHECK(condition, details)                                               \
    do {                                                                             \
        if (!(condition)) ::fuzz::failed(#condition, __FILE__, __LINE__, (details)); \
    } while (false)
