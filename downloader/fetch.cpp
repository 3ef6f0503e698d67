// fetch URL [FILE]: downloads one URL with the library's HTTP client. The
// body goes to FILE, or to standard output; the status, the headers and the
// progress go to standard error. Exits 0 when the exchange completed, 1 with
// the failure's text otherwise, 2 on a wrong command line.
#include <cstdio>
#include <exception>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "internet/environment/guard.hpp"
#include "internet/http/exchange.hpp"

namespace {

using namespace vantle::internet;

// Shows the head of the response and the progress of its body: updated in
// place on a console, a plain line a second otherwise.
class progress_monitor : public http::monitor_type {
public:
    progress_monitor() : start_(GetTickCount()) {
        DWORD mode = 0;
        on_console_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
    }

    bool on_status(int status) override {
        std::fprintf(stderr, "status %d\n", status);
        return true;
    }
    bool on_response_header(const std::string& name, const std::string& value) override {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), value.c_str());
        return true;
    }
    bool on_response_body(const std::string&, std::uint32_t length, std::uint32_t, std::uint32_t announced) override {
        received_ = length;
        announced_ = announced;
        const DWORD now = GetTickCount();
        if (on_console_ ? now - shown_ >= 100 : now - shown_ >= 1000) {
            show(false);
            shown_ = now;
        }
        return true;
    }

    void finish() {
        if (received_ != shown_bytes_ || on_console_) show(true);
    }

private:
    void show(bool last) {
        shown_bytes_ = received_;
        const double seconds = (GetTickCount() - start_) / 1000.0;
        const double rate = seconds > 0 ? received_ / seconds / (1024.0 * 1024.0) : 0.0;
        char percent[16] = "";
        if (announced_ != 0) std::snprintf(percent, sizeof percent, " %3.0f%%", 100.0 * received_ / announced_);
        std::fprintf(stderr, "%s%lu bytes%s, %.1f MiB/s%s", on_console_ ? "\r" : "",
                     static_cast<unsigned long>(received_), percent, rate, on_console_ && !last ? "" : "\n");
        std::fflush(stderr);
    }

    DWORD start_;
    DWORD shown_ = 0;
    bool on_console_ = false;
    std::uint32_t received_ = 0;
    std::uint32_t announced_ = 0;
    std::uint32_t shown_bytes_ = static_cast<std::uint32_t>(-1);
};

bool write_all(std::FILE* out, const std::string& body) {
    return std::fwrite(body.data(), 1, body.size(), out) == body.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fetch URL [FILE]\n");
        return 2;
    }
    try {
        environment::guard network;
        const http::request to_send(argv[1]);
        progress_monitor progress;
        const http::response answer = http::get(to_send, progress);
        progress.finish();

        std::FILE* out = stdout;
        if (argc == 3) {
            out = std::fopen(argv[2], "wb");
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                return 1;
            }
        } else {
            _setmode(_fileno(stdout), _O_BINARY);
        }
        const bool written = write_all(out, answer.body) && (out == stdout ? std::fflush(out) : std::fclose(out)) == 0;
        if (!written) {
            std::fprintf(stderr, "writing the body failed\n");
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
