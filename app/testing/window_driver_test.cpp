#include "window_driver.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/list_reading.hpp"
#include "text/unicode.hpp"

namespace {

using lines = std::vector<std::string>;

// A list box owned by a thread of its own, which runs a message loop until
// the object goes, as the front-end's GUI thread owns its window's list.
class list_on_its_own_thread {
public:
    static constexpr int id = 1012;

    explicit list_on_its_own_thread(const std::vector<std::wstring>& shown) {
        std::promise<void> made;
        std::future<void> ready = made.get_future();
        thread_ = std::thread([this, &shown, &made] {
            parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
            list_ = CreateWindowExW(0, L"LISTBOX", nullptr, WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, parent_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                    nullptr);
            for (const std::wstring& line : shown) {
                SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            }
            thread_id_ = GetCurrentThreadId();
            made.set_value();
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
            DestroyWindow(parent_);
        });
        ready.wait();
    }
    ~list_on_its_own_thread() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    list_on_its_own_thread(const list_on_its_own_thread&) = delete;
    list_on_its_own_thread& operator=(const list_on_its_own_thread&) = delete;

    HWND parent() const { return parent_; }
    HWND list() const { return list_; }

private:
    std::thread thread_;
    HWND parent_ = nullptr;
    HWND list_ = nullptr;
    DWORD thread_id_ = 0;
};

std::string narrow(const std::wstring& text) { return vantle::unicode::to_narrow(text, CP_ACP); }

// Another thread keeps replacing the first line, as a removal pass changes
// the front-end's list, by a line far longer than any room that a reader
// could keep at hand, and back. Each reading is a state the list had: a
// reader that asks for a line's length and then for its text, in two
// messages, writes the long line into the room it took for the short one.
TEST(window_driver, reads_lines_that_another_thread_replaces_by_longer_ones) {
    const std::wstring short_line = L"Norton AntiVirus";
    const std::wstring long_line(600000, L'x');
    const std::wstring other_line = L"Sophos Anti-Virus";
    list_on_its_own_thread box({short_line, other_line});
    std::atomic<bool> reading{true};
    std::atomic<int> changes{0};
    std::thread changer([&] {
        for (int round = 0; reading && round < 100000; ++round) {
            const std::wstring& next = round % 2 == 0 ? long_line : short_line;
            // The new line first: line 0 is longer at once, with no step
            // between.
            SendMessageW(box.list(), LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(next.c_str()));
            SendMessageW(box.list(), LB_DELETESTRING, 1, 0);
            ++changes;
        }
    });
    const std::vector<lines> states = {
        {narrow(short_line), narrow(other_line)},
        {narrow(long_line), narrow(short_line), narrow(other_line)},
        {narrow(long_line), narrow(other_line)},
        {narrow(short_line), narrow(long_line), narrow(other_line)},
    };
    int readings = 0;
    int wrong = 0;
    // Until the list has changed a few hundred times under the readings;
    // bounded in count.
    for (; readings < 2000 && (readings < 100 || changes < 400); ++readings) {
        const lines read = list_lines(box.parent(), list_on_its_own_thread::id);
        if (std::find(states.begin(), states.end(), read) == states.end()) ++wrong;
    }
    reading = false;
    changer.join();
    EXPECT_EQ(wrong, 0) << "of " << readings << " readings, " << changes << " changes";
}

// A reading takes at most list_reading_room_units units of text, a
// terminator for each line included: a list that fills them is read, one
// unit more is not.
TEST(window_driver, reads_a_list_up_to_its_room) {
    struct row {
        const char* name;
        std::size_t long_units;
        bool read;
    };
    // "ab" and its terminator take three units, the long line's terminator one.
    const row rows[] = {
        {"the room filled", list_reading_room_units - 4, true},
        {"a unit over", list_reading_room_units - 3, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::wstring long_line(r.long_units, L'y');
        const list_on_its_own_thread box({L"ab", long_line});
        const lines read = list_lines(box.parent(), list_on_its_own_thread::id);
        if (r.read) {
            EXPECT_EQ(read, (lines{"ab", narrow(long_line)}));
        } else {
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0], std::string(unread_list_prefix) + "its lines hold more than " +
                                   std::to_string(list_reading_room_units) + " units)");
        }
    }
}

}  // namespace
