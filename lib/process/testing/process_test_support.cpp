#include "process/testing/process_test_support.hpp"

#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

namespace vantle::testing {

std::string process_fixture() { return "\"" + own_directory() + "\\process_fixture.exe\""; }

scratch_folder::scratch_folder() : path_(temporary_path("process")) { CreateDirectoryA(path_.c_str(), nullptr); }

scratch_folder::~scratch_folder() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(path_.c_str());
}

std::string scratch_folder::file(const std::string& name) {
    files_.push_back(path_ + "\\" + name);
    return files_.back();
}

void expect_wait_for_handed_off_copy(const std::string& purpose,
                                     const std::function<bool(const std::string& command)>& wait_for) {
    scratch_folder folder;
    const std::string marker = folder.file("copy-done");
    named_event started(purpose + "-started");
    named_event finish(purpose + "-finish");
    bool marker_when_returned = false;
    bool answer = false;
    std::thread runner([&] {
        answer = wait_for(process_fixture() + " handoff " + started.name() + " " + finish.name() + " \"" + marker +
                          "\"");
        marker_when_returned = file_exists(marker);
    });
    // The copy says so once the program it came from has ended.
    const bool copy_started = started.wait();
    finish.raise();
    runner.join();
    ASSERT_TRUE(copy_started) << "the copy did not start";
    EXPECT_TRUE(answer);
    EXPECT_TRUE(marker_when_returned) << "returned before the copy had finished its work";
}

}  // namespace vantle::testing
