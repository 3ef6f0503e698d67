#pragma once

#include <exception>
#include <string>

namespace vantle {

// Root of every failure the library raises. An exception carries a message
// (this failure) and a dotted name (its kind), which each derived class
// extends by one segment; what() reads name "[" message "]".
class exception : public std::exception {
public:
    explicit exception(const std::string& message);

    // The pointer stays valid until the next what() on this object.
    const char* what() const noexcept override;
    virtual const char* message() const noexcept;
    virtual const char* name() const noexcept;

protected:
    // Appends one segment to the name, after a "." unless the name is empty.
    void extend_name(const char* segment);

private:
    mutable std::string text_;
    std::string message_;
    std::string name_;
};

}  // namespace vantle

// Declares an exception class that derives from `parent` and adds `segment`
// to the dotted name. Used by every module for its own family.
// NOLINTBEGIN(bugprone-macro-parentheses): a base class or member initializer cannot be parenthesised
#define VANTLE_EXCEPTION(class_name, parent, segment)                                               \
    class class_name : public parent {                                                              \
    public:                                                                                         \
        explicit class_name(const std::string& message) : parent(message) { extend_name(segment); } \
    }
// NOLINTEND(bugprone-macro-parentheses)
