#pragma once

#include <functional>
#include <string>
#include <vector>

// Helpers that the tests of process launch share.
namespace vantle::testing {

// The quoted path of process_fixture.exe, beside the test program.
std::string process_fixture();

// A folder of the test's own below the temporary folder, removed with the
// files named through file() at the end.
class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` in the folder, removed at the end.
    std::string file(const std::string& name);

private:
    std::string path_;
    std::vector<std::string> files_;
};

// Expects that `wait_for` (given the command line) returns true, and only
// after the copy that the started program hands its work to has finished.
void expect_wait_for_handed_off_copy(const std::string& purpose,
                                     const std::function<bool(const std::string& command)>& wait_for);

}  // namespace vantle::testing
