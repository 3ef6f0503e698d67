#pragma once

#include <cstdint>
#include <string>

#include "core/exception.hpp"

namespace vantle {

// A tagged value: nothing, an integer, a floating value, or a narrow or wide
// string that the variant owns alone. Copies copy the string; none is shared.
class variant {
public:
    VANTLE_EXCEPTION(generic, vantle::exception, "variant");

    enum class kind_type : std::uint32_t { empty = 0, integer = 1, floating = 2, narrow_string = 3, wide_string = 4 };

    variant();
    explicit variant(int value);
    explicit variant(float value);
    explicit variant(const std::string& text);
    explicit variant(const std::wstring& text);
    variant(const variant& other);
    variant& operator=(const variant& other);
    ~variant();

    kind_type kind() const { return kind_; }

    // The value as an integer: strings read as decimal text (leading white
    // space, a sign, digits up to the first other byte; none give 0; beyond
    // the 32-bit range the nearest limit), floating values truncated toward
    // zero and held to the 32-bit range. Raises generic ("as_integer() failed")
    // for a kind outside the five.
    int as_integer() const;

private:
    void release();
    void copy_from(const variant& other);

    kind_type kind_ = kind_type::empty;
    union {
        int integer;
        float floating;
        std::string* narrow;
        std::wstring* wide;
    } value_{};
};

}  // namespace vantle
