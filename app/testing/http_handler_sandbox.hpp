#pragma once

#include <string>

// Registers a recorder as the prefix's "open" command for http addresses for
// one test and puts the previous command back afterwards. Tests that use it
// hold the CTest resource lock "http_handler".
class http_handler_sandbox {
public:
    // `recorder` is the recorder program, `log` the file it appends to.
    http_handler_sandbox(const std::string& recorder, const std::string& log);
    ~http_handler_sandbox();
    http_handler_sandbox(const http_handler_sandbox&) = delete;
    http_handler_sandbox& operator=(const http_handler_sandbox&) = delete;

    // The addresses opened so far, one per line.
    std::string opened() const;

private:
    std::string log_;
    std::string previous_;
    bool had_previous_ = false;
};
