#pragma once

#include <cstdint>
#include <string>

namespace vantle::internet::address {

// A socket address, seen by transports only through its raw bytes, their
// size and the family in the first field. Never deleted through this type.
class base {
public:
    // Replaces the address with `size` raw bytes; raises
    // invalid_address_format when the size is not that of the kind.
    virtual void assign(const void* bytes, unsigned size) = 0;
    virtual const void* data() const = 0;
    virtual void* data() = 0;
    virtual int size() const = 0;
    // The host text by reverse lookup with getnameinfo `flags`, falling back
    // to the numeric form. Raises only when both attempts fail.
    virtual std::string to_string(int flags) const = 0;
    // Host byte order.
    virtual std::uint16_t port() const = 0;
    // Same size and same bytes.
    virtual bool operator==(const base& other) const;
    virtual bool operator!=(const base& other) const;
    // By size, then by the bytes, compared unsigned.
    virtual bool operator<(const base& other) const;

protected:
    ~base() = default;
};

}  // namespace vantle::internet::address
