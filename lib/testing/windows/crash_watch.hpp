#pragma once

#include <string>

#include <windows.h>

namespace vantle::testing {

// While it lives, a program that this test started and that ends by a
// processor fault (its exit status the fault's code) ends the test program
// at once too, with a crash report that names it: a test that drives a
// program has failed when the program crashed, and would otherwise wait out
// each of its time limits. Does not own `process`, which must stay open
// while the watch lives.
class crash_watch {
public:
    crash_watch(HANDLE process, std::string program);
    // Returns once a report that has begun is done.
    ~crash_watch();
    crash_watch(const crash_watch&) = delete;
    crash_watch& operator=(const crash_watch&) = delete;

private:
    static void CALLBACK on_end(void* watch, BOOLEAN timed_out);

    HANDLE process_;
    std::string program_;
    HANDLE wait_ = nullptr;
};

}  // namespace vantle::testing
