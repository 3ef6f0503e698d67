#include "variant/variant.hpp"

#include <climits>
#include <cstdlib>
#include <cwchar>

namespace vantle {

variant::variant() = default;

variant::variant(int value) : kind_(kind_type::integer) { value_.integer = value; }

variant::variant(float value) : kind_(kind_type::floating) { value_.floating = value; }

variant::variant(const std::string& text) : kind_(kind_type::narrow_string) { value_.narrow = new std::string(text); }

variant::variant(const std::wstring& text) : kind_(kind_type::wide_string) { value_.wide = new std::wstring(text); }

variant::variant(const variant& other) { copy_from(other); }

variant& variant::operator=(const variant& other) {
    if (this != &other) {
        variant copy(other);  // copy first: a failed copy leaves this one as it was
        release();
        kind_ = copy.kind_;
        value_ = copy.value_;
        copy.kind_ = kind_type::empty;
    }
    return *this;
}

variant::~variant() { release(); }

void variant::release() {
    if (kind_ == kind_type::narrow_string) delete value_.narrow;
    if (kind_ == kind_type::wide_string) delete value_.wide;
    kind_ = kind_type::empty;
}

void variant::copy_from(const variant& other) {
    switch (other.kind_) {
    case kind_type::narrow_string: value_.narrow = new std::string(*other.value_.narrow); break;
    case kind_type::wide_string: value_.wide = new std::wstring(*other.value_.wide); break;
    default: value_ = other.value_; break;
    }
    kind_ = other.kind_;
}

namespace {

// strtol clamps at the limits of long, which is wider than int on some
// systems: the text's number, held to the range of int.
int held_to_int(long number) {
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

}  // namespace

int variant::as_integer() const {
    switch (kind_) {
    case kind_type::empty: return 0;
    case kind_type::integer: return value_.integer;
    case kind_type::floating:
        if (value_.floating >= 2147483647.0f) return INT_MAX;
        if (value_.floating <= -2147483648.0f) return INT_MIN;
        return static_cast<int>(value_.floating);
    case kind_type::narrow_string: return held_to_int(std::strtol(value_.narrow->c_str(), nullptr, 10));
    case kind_type::wide_string: return held_to_int(std::wcstol(value_.wide->c_str(), nullptr, 10));
    }
    throw generic("as_integer() failed");
}

}  // namespace vantle
