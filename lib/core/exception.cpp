#include "core/exception.hpp"

namespace vantle {

exception::exception(const std::string& message) : message_(message) {}

const char* exception::what() const noexcept {
    // Composing allocates; should that fail, the previous text is kept.
    try {
        text_ = name_ + "[" + message_ + "]";
    } catch (...) {
    }
    return text_.c_str();
}

const char* exception::message() const noexcept { return message_.c_str(); }

const char* exception::name() const noexcept { return name_.c_str(); }

void exception::extend_name(const char* segment) {
    if (!name_.empty()) name_ += '.';
    name_ += segment;
}

}  // namespace vantle
