// fetch [OPTIONS] URL [FILE]: downloads one http:// URL with the library's
// HTTP client, streaming the body to FILE (or to standard output). A file is
// written under a temporary name beside FILE and renamed only when the whole
// body has arrived, so a failed download never leaves a partial FILE.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include "core/format.hpp"
#include "core/handle.hpp"
#include "internet/address/errors.hpp"
#include "internet/environment/guard.hpp"
#include "internet/http/exchange.hpp"
#include "internet/transport/tcp/base.hpp"
#include "text/search.hpp"
#include "text/unicode.hpp"

namespace {

using namespace vantle::internet;
using tcp = transport::tcp::base;

const char usage[] =
    "usage: fetch [--verbose] [--keep-error-body] URL [FILE]\n"
    "Downloads an http:// URL to FILE, or to standard output without FILE.\n"
    "  --verbose          show the response's status and headers\n"
    "  --keep-error-body  keep the body of a status of 400 or above\n"
    "Exit codes: 0 done; 1 the network or the server failed (no complete\n"
    "response); 2 a wrong command line or URL; 3 the server answered with a\n"
    "status of 400 or above; 4 FILE could not be written.\n";

enum exit_code { done = 0, network_failed = 1, wrong_usage = 2, http_error = 3, file_failed = 4 };

// A failure with its message and exit code, raised by this program itself.
struct failure {
    exit_code code;
    std::string message;
};

// The system's text for `code`, without its final full stop, for a message.
std::string system_message(DWORD code) {
    std::string message = vantle::error_text(code);
    while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

// The host and port as the URL names them, for messages.
std::string server_of(const std::string& url) {
    std::string rest = vantle::starts_with(vantle::to_lower(url), "http://") ? url.substr(7) : url;
    return rest.substr(0, rest.find('/'));
}

// Only http:// is spoken; a URL without a scheme is taken as http.
void check_scheme(const std::string& url) {
    const std::string::size_type separator = url.find("://");
    if (separator == std::string::npos) return;
    const std::string scheme = vantle::to_lower(url.substr(0, separator));
    if (scheme != "http") {
        throw failure{wrong_usage, "unsupported scheme \"" + scheme + "\": only http:// URLs can be fetched"};
    }
}

std::string mebibytes(std::uint64_t bytes) { return vantle::format("%.1f MiB", bytes / (1024.0 * 1024.0)); }

// Shows the head when asked and, on a console, one progress line updated
// in place; end_line() finishes it before any other output.
class progress_monitor : public http::monitor_type {
public:
    explicit progress_monitor(bool verbose) : verbose_(verbose), start_(GetTickCount()) {
        DWORD mode = 0;
        on_console_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
    }

    bool on_status(int status) override {
        status_ = status;
        length_known_ = false;
        if (verbose_) std::fprintf(stderr, "status %d\n", status);
        return true;
    }
    bool on_response_header(const std::string& name, const std::string& value) override {
        if (vantle::equal_nocase(name, "Content-Length")) {
            length_known_ = true;
            length_ = std::strtoull(value.c_str(), nullptr, 10);
        }
        if (verbose_) std::fprintf(stderr, "%s: %s\n", name.c_str(), value.c_str());
        return true;
    }
    bool on_response_body(const std::string&, std::uint32_t, std::uint32_t piece, std::uint32_t) override {
        received_ += piece;
        const DWORD now = GetTickCount();
        if (on_console_ && now - shown_ >= 200) {
            show(now);
            shown_ = now;
        }
        return true;
    }

    void end_line() {
        if (!line_open_) return;
        show(GetTickCount());
        std::fputc('\n', stderr);
        line_open_ = false;
    }

    int status() const { return status_; }
    bool length_known() const { return length_known_; }
    std::uint64_t length() const { return length_; }
    std::uint64_t received() const { return received_; }
    double seconds() const { return (GetTickCount() - start_) / 1000.0; }

private:
    void show(DWORD now) {
        const double elapsed = (now - start_) / 1000.0;
        const double rate = elapsed > 0 ? received_ / elapsed : 0;
        std::string line = mebibytes(received_);
        if (length_known_ && length_ > 0) {
            line += vantle::format(" of %s %3.0f%%", mebibytes(length_).c_str(), 100.0 * received_ / length_);
        }
        line += ", " + mebibytes(static_cast<std::uint64_t>(rate)) + "/s";
        if (length_known_ && rate > 0 && length_ >= received_) {
            const auto left = static_cast<unsigned long>((length_ - received_) / rate + 0.5);
            line += vantle::format(", %lu:%02lu left", left / 60, left % 60);
        }
        std::fprintf(stderr, "\r%-60s", line.c_str());
        std::fflush(stderr);
        line_open_ = true;
    }

    bool verbose_;
    bool on_console_ = false;
    bool line_open_ = false;
    DWORD start_;
    DWORD shown_ = 0;
    int status_ = 0;
    bool length_known_ = false;
    std::uint64_t length_ = 0;
    std::uint64_t received_ = 0;
};

// Writes the body to one handle, or drops it for an error status that is
// not to be kept.
class handle_sink : public http::body_sink {
public:
    handle_sink(HANDLE out, const progress_monitor& progress, bool keep_errors)
        : out_(out), progress_(progress), keep_errors_(keep_errors) {}

    void write(const char* bytes, std::size_t count) override {
        if (progress_.status() >= 400 && !keep_errors_) return;
        DWORD written = 0;
        if (!WriteFile(out_, bytes, static_cast<DWORD>(count), &written, nullptr) || written != count) {
            throw failure{file_failed, "writing failed: " + system_message(GetLastError())};
        }
    }

private:
    HANDLE out_;
    const progress_monitor& progress_;
    bool keep_errors_;
};

// The file under a temporary name beside the target until commit(); the
// destructor removes it when the download did not complete.
class staged_file {
public:
    explicit staged_file(const std::wstring& target) : target_(target) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            throw failure{file_failed, "cannot write " + shown(target) + ": it is a folder"};
        }
        wchar_t full[MAX_PATH];
        wchar_t* name = nullptr;
        if (!GetFullPathNameW(target.c_str(), MAX_PATH, full, &name) || !name) {
            throw failure{file_failed, "cannot write " + shown(target) + ": not a file name"};
        }
        const std::wstring folder(full, name);
        wchar_t temporary[MAX_PATH];
        if (!GetTempFileNameW(folder.c_str(), L"fet", 0, temporary)) {
            throw failure{file_failed, "cannot write in the folder of " + shown(target) + ": " +
                                           system_message(GetLastError())};
        }
        temporary_ = temporary;
        file_.reset(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) {
            const DWORD error = GetLastError();
            DeleteFileW(temporary);
            throw failure{file_failed, "cannot write " + shown(temporary_) + ": " + system_message(error)};
        }
    }
    ~staged_file() {
        file_.reset();
        if (!committed_) DeleteFileW(temporary_.c_str());
    }
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    HANDLE handle() const { return file_.get(); }

    void commit() {
        file_.reset();
        if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            throw failure{file_failed, "cannot write " + shown(target_) + ": " + system_message(GetLastError())};
        }
        committed_ = true;
    }

private:
    static std::string shown(const std::wstring& path) {
        return vantle::unicode::to_narrow_with_replacement(path, CP_UTF8);
    }

    std::wstring target_;
    std::wstring temporary_;
    vantle::unique_handle file_;
    bool committed_ = false;
};

// The message for a connection that ended the exchange, from the transport
// failure nested in it and what had arrived.
std::string why_closed(const http::closed& closed, const progress_monitor& progress, const std::string& server) {
    try {
        std::rethrow_if_nested(closed);
    } catch (const tcp::connection_refused&) {
        return "connection refused by " + server;
    } catch (const tcp::host_unreachable&) {
        return "host unreachable: " + server;
    } catch (const tcp::network_unreachable&) {
        return "network unreachable: " + server;
    } catch (const tcp::connection_timed_out&) {
        return "timed out: " + server + " sent nothing for 30 seconds";
    } catch (const tcp::connection_reset&) {
        if (progress.status() == 0) return "the connection to " + server + " was reset";
    } catch (...) {
    }
    if (progress.status() == 0) return "the connection to " + server + " ended before a response came";
    std::string message = "the body was cut short after " + std::to_string(progress.received());
    if (progress.length_known()) message += " of " + std::to_string(progress.length());
    return message + " bytes";
}

struct options {
    bool verbose = false;
    bool keep_errors = false;
    std::string url;
    std::wstring file;  // empty: standard output
};

options read_command_line(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    options chosen;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") throw failure{done, ""};
        if (argument == "--verbose" || argument == "-v") {
            chosen.verbose = true;
        } else if (argument == "--keep-error-body") {
            chosen.keep_errors = true;
        } else if (!argument.empty() && argument[0] == '-') {
            throw failure{wrong_usage, "unknown option " + argument + " (fetch --help tells the usage)"};
        } else if (positional == 0) {
            chosen.url = argument;
            ++positional;
        } else if (positional == 1 && wide && i < count) {
            chosen.file = wide[i];
            ++positional;
        } else {
            throw failure{wrong_usage, "too many arguments (fetch --help tells the usage)"};
        }
    }
    LocalFree(wide);
    if (positional == 0) throw failure{wrong_usage, "no URL given (fetch --help tells the usage)"};
    return chosen;
}

int fetch(const options& chosen) {
    check_scheme(chosen.url);
    environment::guard network;
    const std::string server = server_of(chosen.url);
    std::unique_ptr<staged_file> file;
    if (!chosen.file.empty()) file = std::make_unique<staged_file>(chosen.file);
    HANDLE out = file ? file->handle() : GetStdHandle(STD_OUTPUT_HANDLE);
    if (!file) _setmode(_fileno(stdout), _O_BINARY);

    progress_monitor progress(chosen.verbose);
    handle_sink sink(out, progress, chosen.keep_errors);
    try {
        const http::request to_send(chosen.url);
        http::get(to_send, progress, sink);
    } catch (const address::host_not_found&) {
        throw failure{network_failed, "host not found: " + server.substr(0, server.find(':'))};
    } catch (const http::closed& closed) {
        progress.end_line();
        throw failure{network_failed, why_closed(closed, progress, server)};
    } catch (const http::invalid_response& invalid) {
        progress.end_line();
        throw failure{network_failed, std::string("the response of ") + server + " cannot be read: " + invalid.what()};
    } catch (...) {
        progress.end_line();
        throw;
    }
    progress.end_line();

    if (progress.status() >= 400) {
        if (file && chosen.keep_errors) file->commit();
        throw failure{http_error, "the server answered with status " + std::to_string(progress.status())};
    }
    if (file) file->commit();
    const double seconds = progress.seconds();
    std::fprintf(stderr, "fetched %llu bytes in %.1f s (%s/s)\n", static_cast<unsigned long long>(progress.received()),
                 seconds, mebibytes(static_cast<std::uint64_t>(seconds > 0 ? progress.received() / seconds : 0)).c_str());
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return fetch(read_command_line(argc, argv));
    } catch (const failure& failed) {
        if (failed.code == done) {
            std::fputs(usage, stdout);
        } else {
            std::fprintf(stderr, "fetch: %s\n", failed.message.c_str());
        }
        return failed.code;
    } catch (const std::exception& unexpected) {
        std::fprintf(stderr, "fetch: %s\n", unexpected.what());
        return network_failed;
    }
}
