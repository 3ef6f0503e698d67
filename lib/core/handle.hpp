#pragma once

#include <windows.h>

namespace vantle {

// Sole owner of one kernel handle (a process, a thread, an event, a job, a
// completion port), closed by the destructor. Movable, never copied; a
// moved-from owner holds nothing. Both null and INVALID_HANDLE_VALUE count as
// "no handle".
class unique_handle {
public:
    unique_handle() = default;
    explicit unique_handle(HANDLE handle) : handle_(handle) {}
    ~unique_handle() { reset(); }
    unique_handle(unique_handle&& other) noexcept : handle_(other.release()) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // Gives the handle up without closing it.
    [[nodiscard]] HANDLE release() {
        const HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Closes the held handle, if any, and takes `handle`. Leaves the last
    // error code as it was, so that a caller can still read a failure's code.
    void reset(HANDLE handle = nullptr) {
        if (*this) {
            const DWORD error = GetLastError();
            CloseHandle(handle_);
            SetLastError(error);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// Sole owner of a block that the system allocated with LocalAlloc on the
// caller's behalf (FormatMessage's FORMAT_MESSAGE_ALLOCATE_BUFFER,
// CommandLineToArgvW's result), released with LocalFree. Adopt the block at
// the call that makes it. Neither copied nor moved.
template <class item>
class local_buffer {
public:
    local_buffer() = default;
    explicit local_buffer(item* adopted) : pointer_(adopted) {}
    ~local_buffer() {
        if (pointer_) LocalFree(pointer_);
    }
    local_buffer(const local_buffer&) = delete;
    local_buffer& operator=(const local_buffer&) = delete;

    item* get() const { return pointer_; }
    // Where the system writes the address of the block it allocates.
    item** receive() { return &pointer_; }
    // Gives the block up without freeing it.
    [[nodiscard]] item* release() {
        item* const pointer = pointer_;
        pointer_ = nullptr;
        return pointer;
    }

private:
    item* pointer_ = nullptr;
};

}  // namespace vantle
