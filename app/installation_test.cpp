#include "installation.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "registry/errors.hpp"
#include "testing/window_driver.hpp"

namespace {

// A failure of the removal step ends the run in the entry point's box, which
// has no owner window and shows the exception's what().
TEST(run_installation, a_failure_of_the_removal_step_is_shown_in_the_exception_box) {
    std::vector<std::string> texts;
    bool owned = true;
    std::thread box_driver([&] {
        HWND box = wait_for_dialog(L"Exception");
        if (!box) return;
        texts = static_texts(box);
        owned = GetWindow(box, GW_OWNER) != nullptr;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    });
    run_installation([]() -> bool { throw vantle::registry2::key_error("the removal step failed"); });
    box_driver.join();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "registry2.key_error[the removal step failed]"), texts.end());
    EXPECT_FALSE(owned);
}

}  // namespace
