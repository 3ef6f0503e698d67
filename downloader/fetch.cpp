// fetch [OPTIONS] URL [FILE]: downloads one http:// URL with the library's
// HTTP client, following redirects, and streams the body to FILE (or to
// standard output). A file is written under a temporary name beside FILE,
// flushed to disk and renamed only when the whole body of a status that is
// the file (200, 203, 204) has arrived, so a failed or interrupted download
// never leaves a partial or wrong FILE.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include <shellapi.h>

#include "coding/translate.hpp"
#include "core/format.hpp"
#include "core/handle.hpp"
#include "internet/address/errors.hpp"
#include "internet/environment/guard.hpp"
#include "internet/http/exchange.hpp"
#include "internet/transport/tcp/base.hpp"
#include "sync/mutex.hpp"
#include "sync/scope.hpp"
#include "text/search.hpp"
#include "text/unicode.hpp"

namespace {

using namespace vantle::internet;
using tcp = transport::tcp::base;

enum exit_code { done = 0, network_failed = 1, wrong_usage = 2, http_error = 3, file_failed = 4, interrupted = 5 };

// Redirects followed for one download before it fails.
constexpr int max_redirects = 10;
// The most of a body that is not kept (a redirect's, an error's) that is
// read to its end: a server that sends more ends the download there. One
// that stops sending is waited for as any receive is, up to 30 s of silence
// (transport::tcp::receive_timeout_milliseconds): a body with a length that
// is met, or a chunked one that ended, lets the download go on; one that is
// cut ends the download by its status (exit 1 for a redirect, 3 for any
// other).
constexpr std::uint64_t max_dropped_body_bytes = std::uint64_t{1024} * 1024;

std::string usage() {
    return vantle::format(
        "usage: fetch [--verbose] [--keep-error-body] URL [FILE]\n"
        "Downloads an http:// URL to FILE, or to standard output without FILE,\n"
        "following up to %d redirects. Only the body of a 200, 203 or 204 (an\n"
        "empty file) is the file; on a failure FILE is left as it was, unless\n"
        "--keep-error-body keeps an error's body.\n"
        "  --verbose          show each response's status and headers (bytes outside\n"
        "                     printable ASCII as '?'), and each redirect\n"
        "  --keep-error-body  keep the body of an error (400 or above, or below 100):\n"
        "                     as FILE when it arrived whole, on standard output as\n"
        "                     it arrives; no other status's body is ever kept\n"
        "Exit codes: 0 done; 1 the network or the server failed (no complete\n"
        "response, a redirect that cannot be followed); 2 a wrong command line or\n"
        "URL; 3 the server answered with another final status than 200, 203, 204\n"
        "or a followed redirect (an error of 400 or above or below 100, or one such\n"
        "as 206 or 304); 4 FILE could not be written; 5 interrupted (Ctrl-C).\n",
        max_redirects);
}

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

std::string shown(const std::wstring& path) { return vantle::unicode::to_narrow_with_replacement(path, CP_UTF8); }

// Text from a server reaches the console through vantle::printable, so that
// no control sequence a server sends reaches the terminal.
using vantle::printable;

// The scheme of a URL given on the command line. Without "//" a name and a
// port ("localhost:8080/x") would read as the scheme "localhost": here a ':'
// followed by digits up to the end, '/', '?' or '#' is a port, and the name
// before it a host. Any other text before a ':' is a scheme ("mailto:x",
// "localhost:/x", "file:///x").
std::string command_line_scheme(const std::string& url) {
    const std::string scheme = http::scheme_of(url);
    if (scheme.empty()) return "";
    const std::string::size_type port_start = scheme.size() + 1;
    const std::string::size_type port_end = std::min(url.find_first_of("/?#", port_start), url.size());
    const bool port = port_end > port_start && url.find_first_not_of("0123456789", port_start) >= port_end;
    return port ? "" : scheme;
}

// The parts of a URL that the library will read as written: `scheme` http
// or none, a host without a user name that check_host takes, and a port
// from 1 to 65535 or none (the library reads other port texts modulo
// 65536). Raises `code` with the reason otherwise.
http::url_parts checked_url(const std::string& url, const std::string& scheme, exit_code code) {
    if (!scheme.empty() && scheme != "http") {
        throw failure{code, "unsupported scheme \"" + scheme + "\": only http:// URLs can be fetched"};
    }
    // "http:" without "//" names no server ("http:g").
    if (!scheme.empty() && !vantle::starts_with(vantle::to_lower(url), "http://")) {
        throw failure{code, "no host in the URL"};
    }
    http::url_parts parts = http::dissect_url(url);
    // The library reads no user name: "user@" stays in the host, and
    // "user:password@" puts the password and the host in the port text.
    if (vantle::contains(parts.host, "@") || vantle::contains(parts.port_text, "@")) {
        throw failure{code, "user names in URLs are not supported"};
    }
    try {
        http::check_host(parts.host);
    } catch (const http::invalid_url& refused) {
        throw failure{code, refused.message()};
    }
    if (!parts.port_text.empty()) {
        const bool digits = parts.port_text.size() <= 5 &&
                            parts.port_text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::atol(parts.port_text.c_str()) < 1 || std::atol(parts.port_text.c_str()) > 65535) {
            throw failure{code, "the port \"" + printable(parts.port_text) + "\" is not a number from 1 to 65535"};
        }
    }
    return parts;
}

// The host and port as the URL names them, for messages.
std::string server_of(const http::url_parts& parts) {
    return parts.port_text.empty() ? parts.host : parts.host + ":" + parts.port_text;
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A status of 400 or above, or one below 100: outside 100 to 599 HTTP
// defines no status, and a server that sends one failed the request too.
bool is_error(int status) { return status >= 400 || status < 100; }

// The statuses whose body is the file: 200, 203 (the same from another
// source) and 204 (an empty file). Any other (206, 304, 300, ...) answered
// something else than the request's plain GET.
bool is_the_file(int status) { return status == 200 || status == 203 || status == 204; }

// Why a final status that is not the file ends the download with exit 3.
std::string not_the_file(int status) {
    const std::string answered = "the server answered with status " + std::to_string(status);
    return is_error(status) ? answered : answered + ", which is not the file";
}

std::string mebibytes(std::uint64_t bytes) {
    return vantle::format("%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// Shows each response's head when asked.
class head_printer : public http::monitor_type {
public:
    explicit head_printer(bool verbose) : verbose_(verbose) {}

    bool on_status(int status) override {
        status_ = status;
        if (verbose_) std::fprintf(stderr, "status %d\n", status);
        return true;
    }
    bool on_response_header(const std::string& name, const std::string& value) override {
        if (verbose_) std::fprintf(stderr, "%s: %s\n", printable(name).c_str(), printable(value).c_str());
        return true;
    }
    // The last status line read, interim ones included; 0 before the first.
    int status() const { return status_; }
    // Before the next response of a redirect.
    void restart() { status_ = 0; }

private:
    bool verbose_;
    int status_ = 0;
};

// Takes one response's body: writes it to one handle, or drops it (a
// redirect's, or an error's that is not to be kept), and shows one progress
// line updated in place on a console; end_line() finishes it before any
// other output.
class download_sink : public http::body_sink {
public:
    download_sink(HANDLE out, bool keep_errors) : out_(out), keep_errors_(keep_errors), start_(GetTickCount()) {
        DWORD mode = 0;
        on_console_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
    }

    void begin(const http::response& head, std::optional<std::uint64_t> announced) override {
        head_complete_ = true;
        announced_ = announced;
        received_ = 0;
        status_ = head.status;
        // The reader hands on only a chunked body with this header.
        chunked_ = head.headers.count("Transfer-Encoding") != 0;
        // An error's body is the server's own answer, which a user may ask
        // for; the body of any other status that is not the file (a 206's
        // piece, a 304's nothing) is never written.
        dropping_ = !is_the_file(head.status) && !(keep_errors_ && is_error(head.status));
    }
    void write(const char* bytes, std::size_t count) override {
        received_ += count;
        if (dropping_ && received_ > max_dropped_body_bytes) {
            throw failure{is_redirect(status_) ? network_failed : http_error,
                          "the server answered " + std::to_string(status_) + " with a body of more than " +
                              std::to_string(max_dropped_body_bytes) + " bytes, which is not kept"};
        }
        if (!dropping_) {
            DWORD written = 0;
            if (!WriteFile(out_, bytes, static_cast<DWORD>(count), &written, nullptr) || written != count) {
                throw failure{file_failed, "writing failed: " + system_message(GetLastError())};
            }
        }
        const DWORD now = GetTickCount();
        if (on_console_ && !dropping_ && now - shown_ >= 200) {
            show(now);
            shown_ = now;
        }
    }

    // Before the next response of a redirect.
    void restart() {
        head_complete_ = false;
        status_ = 0;
        chunked_ = false;
        announced_.reset();
        received_ = 0;
    }
    void end_line() {
        if (!line_open_) return;
        show(GetTickCount());
        std::fputc('\n', stderr);
        line_open_ = false;
    }

    bool head_complete() const { return head_complete_; }
    // The final status, once the head is complete.
    int status() const { return status_; }
    bool chunked() const { return chunked_; }
    std::optional<std::uint64_t> announced() const { return announced_; }
    std::uint64_t received() const { return received_; }
    double seconds() const { return (GetTickCount() - start_) / 1000.0; }

private:
    void show(DWORD now) {
        const double elapsed = (now - start_) / 1000.0;
        const double rate = elapsed > 0 ? static_cast<double>(received_) / elapsed : 0;
        std::string line = mebibytes(received_);
        if (announced_ && *announced_ > 0) {
            line += vantle::format(" of %s %3.0f%%", mebibytes(*announced_).c_str(),
                                   100.0 * static_cast<double>(received_) / static_cast<double>(*announced_));
        }
        line += ", " + mebibytes(static_cast<std::uint64_t>(rate)) + "/s";
        if (announced_ && rate > 0 && *announced_ >= received_) {
            // A slow start can promise more seconds than the count holds;
            // converting such a figure would be undefined.
            const double most_shown = static_cast<double>(std::numeric_limits<unsigned long>::max());
            const double seconds_left = std::round(static_cast<double>(*announced_ - received_) / rate);
            const auto left = static_cast<unsigned long>(std::min(seconds_left, most_shown));
            line += vantle::format(", %lu:%02lu left", left / 60, left % 60);
        }
        std::fprintf(stderr, "\r%-60s", line.c_str());
        std::fflush(stderr);
        line_open_ = true;
    }

    HANDLE out_;
    bool keep_errors_;
    bool on_console_ = false;
    bool line_open_ = false;
    DWORD start_;
    DWORD shown_ = 0;
    bool head_complete_ = false;
    bool chunked_ = false;
    bool dropping_ = false;
    int status_ = 0;
    std::optional<std::uint64_t> announced_;
    std::uint64_t received_ = 0;
};

// How far the download to a file has come, as the console control handler
// must know it. The handler runs on a thread of its own while the main thread
// runs on, so both read and write the stage and the temporary name only while
// they hold download_lock: each step of the file's life (the temporary file
// made, the target replaced, the temporary file removed) happens wholly
// before or wholly after the handler's look. Neither the lock nor the name is
// ever freed, so a handler that runs while the process exits still finds them.
enum class download_stage {
    none,       // no temporary file: none made yet, or it has been removed
    staged,     // the temporary file exists under temporary_download
    committed,  // the temporary file has replaced the target
};
vantle::mutex& download_lock = *new vantle::mutex;
download_stage stage_now = download_stage::none;
wchar_t temporary_download[MAX_PATH];

// Before the target is replaced, removes the temporary file and ends the
// process with exit 5, the target left as it was. Once it is replaced, only
// the report is left to do: the event counts as handled and the program ends
// as it would have without it (a closed console still ends the process when
// the handler returns, with the target complete). Waits for nothing but
// download_lock, which the main thread holds only across file system calls:
// no C runtime, which the main thread may be inside with its locks held, and
// no exit that would run the runtime's clean-up while the main thread uses
// what it destroys.
BOOL WINAPI on_console_event(DWORD) {
    const vantle::scope held(&download_lock);
    if (stage_now == download_stage::committed) return TRUE;
    if (stage_now == download_stage::staged) DeleteFileW(temporary_download);
    static const char message[] = "\nfetch: interrupted\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), interrupted);
    return TRUE;
}

// Whether `target` can be replaced, before anything is downloaded: a file
// that is read-only or that another program holds would be found only at
// the rename, after the whole body (and under Wine as root a read-only file
// is even replaced). Raises file_failed with the reason.
void check_replaceable(const std::wstring& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;  // not there yet
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw failure{file_failed, "cannot write " + shown(target) + ": it is a folder"};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        throw failure{file_failed, "cannot write " + shown(target) + ": it is read-only"};
    // The rename needs to delete the old file as well as write in its place.
    const vantle::unique_handle probe(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            throw failure{file_failed, "cannot write " + shown(target) + ": another program is using it"};
        }
        throw failure{file_failed, "cannot write " + shown(target) + ": " + system_message(error)};
    }
}

// The file under a temporary name beside the target until commit(); the
// destructor removes it when the download did not complete, and so does a
// console control event meanwhile. One at a time: it keeps its stage in the
// handler's globals.
class staged_file {
public:
    explicit staged_file(const std::wstring& target) : target_(target) {
        check_replaceable(target);
        wchar_t full[MAX_PATH];
        wchar_t* name = nullptr;
        if (!GetFullPathNameW(target.c_str(), MAX_PATH, full, &name) || !name) {
            throw failure{file_failed, "cannot write " + shown(target) + ": not a file name"};
        }
        const std::wstring folder(full, name);
        {
            // GetTempFileNameW makes the file with its name: staged in the
            // same step, so that no event finds a file it does not know of.
            const vantle::scope held(&download_lock);
            if (!GetTempFileNameW(folder.c_str(), L"fet", 0, temporary_download)) {
                const DWORD error = GetLastError();
                throw failure{file_failed,
                              "cannot write in the folder of " + shown(target) + ": " + system_message(error)};
            }
            stage_now = download_stage::staged;
            temporary_ = temporary_download;
        }
        // Shared for deletion, so that the control handler can remove it while
        // it is open.
        file_.reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) {
            const DWORD error = GetLastError();
            discard();
            throw failure{file_failed, "cannot write " + shown(temporary_) + ": " + system_message(error)};
        }
    }
    ~staged_file() {
        file_.reset();
        discard();
    }
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    HANDLE handle() const { return file_.get(); }

    // On disk first, then under the target's name: a crash never leaves a
    // complete-looking target that is not. An event during the flush still
    // removes the file; one during the rename waits for it and then finds
    // the target replaced.
    void commit() {
        if (!FlushFileBuffers(file_.get())) {
            const DWORD error = GetLastError();
            throw failure{file_failed, "cannot write " + shown(target_) + ": " + system_message(error)};
        }
        file_.reset();
        const vantle::scope held(&download_lock);
        if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            throw failure{file_failed, "cannot write " + shown(target_) + ": " + system_message(error)};
        }
        stage_now = download_stage::committed;
    }

private:
    // Removes the temporary file unless it has been committed; unstaged in the
    // same step, so that an event meanwhile still finds it or finds it gone.
    static void discard() {
        const vantle::scope held(&download_lock);
        if (stage_now != download_stage::staged) return;
        DeleteFileW(temporary_download);
        stage_now = download_stage::none;
    }

    std::wstring target_;
    std::wstring temporary_;
    vantle::unique_handle file_;
};

// Where in the body the server went silent, after "went silent for N
// seconds".
std::string where_silent(const download_sink& body) {
    const std::string received = std::to_string(body.received());
    // A chunked body stops only at its last chunk: one that stalls is cut.
    if (body.chunked()) return "in the middle of a chunked body, after " + received + " bytes";
    const std::optional<std::uint64_t> announced = body.announced();
    if (announced) return "in the body, after " + received + " of " + std::to_string(*announced) + " bytes";
    // Without a length, only the server's close would have said that the
    // body was whole.
    return "after " + received +
           " bytes of a body without a length, instead of closing the connection; the body may be incomplete";
}

// The message for a connection that ended the exchange, from the transport
// failure nested in it and what had arrived.
std::string why_closed(const http::closed& closed, const head_printer& head, const download_sink& body,
                       const std::string& server) {
    const unsigned long silence = transport::tcp::receive_timeout_milliseconds / 1000;
    try {
        std::rethrow_if_nested(closed);
    } catch (const tcp::connection_refused&) {
        return "connection refused by " + server;
    } catch (const tcp::host_unreachable&) {
        return "host unreachable: " + server;
    } catch (const tcp::network_unreachable&) {
        return "network unreachable: " + server;
    } catch (const tcp::connection_timed_out&) {
        // The reader tells of a status line only once it is whole: before
        // that, the server sent nothing or a part of one line.
        if (head.status() == 0) {
            return vantle::format("timed out: %s sent no status line for %lu seconds", server.c_str(), silence);
        }
        if (!body.head_complete()) {
            return vantle::format("%s went silent for %lu seconds in the middle of the response's head", server.c_str(),
                                  silence);
        }
        return vantle::format("%s went silent for %lu seconds %s", server.c_str(), silence, where_silent(body).c_str());
    } catch (const tcp::connection_reset&) {
        if (head.status() == 0) return "the connection to " + server + " was reset";
    } catch (...) {
    }
    if (head.status() == 0) return "the connection to " + server + " ended before a response came";
    if (!body.head_complete()) return "the connection to " + server + " closed before the response was complete";
    // The exchange raises closed with the whole announced length received
    // only for bytes beyond it.
    const std::optional<std::uint64_t> announced = body.announced();
    if (announced && body.received() == *announced) {
        return "the server sent more than the " + std::to_string(*announced) + " bytes it announced";
    }
    std::string message = "the body was cut short after " + std::to_string(body.received());
    if (announced) message += " of " + std::to_string(*announced);
    return message + " bytes";
}

// The message for the exchange's failure being handled, in a user's words;
// rethrows a failure that is none of the exchange's own.
std::string why_failed(const head_printer& head, const download_sink& body, const std::string& server) {
    try {
        throw;
    } catch (const http::closed& closed) {
        return why_closed(closed, head, body, server);
    } catch (const http::invalid_response& invalid) {
        return "the response of " + server + " cannot be read: " + printable(invalid.message());
    } catch (const http::chunk_extension&) {
        return server + " used a chunk extension, which this client does not read";
    } catch (const vantle::coding::translate::invalid_codeword&) {
        return server + " sent a chunk size that is not a hexadecimal number";
    }
}

struct options {
    bool verbose = false;
    bool keep_errors = false;
    std::string url;
    std::wstring file;  // empty: standard output
};

options read_command_line(int argc, char** argv) {
    int count = 0;
    const vantle::local_buffer<wchar_t*> wide(CommandLineToArgvW(GetCommandLineW(), &count));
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
        } else if (positional == 1 && wide.get() && i < count) {
            chosen.file = wide.get()[i];
            ++positional;
        } else {
            throw failure{wrong_usage, "too many arguments (fetch --help tells the usage)"};
        }
    }
    if (positional == 0) throw failure{wrong_usage, "no URL given (fetch --help tells the usage)"};
    return chosen;
}

// The request for one hop of the download, with a failed lookup as this
// program's failure.
http::request request_for(const http::url_parts& parts, http::path_bytes bytes) {
    try {
        return http::request(parts, bytes);
    } catch (const address::host_not_found&) {
        throw failure{network_failed, "host not found: " + parts.host};
    }
}

// One exchange of the download, with its failures as this program's. Once
// a head has come whose body is not the file (an error's, a redirect's), a
// failure in that body still ends the download by the status: exit 3 for
// an error, and a redirect is not followed (exit 1).
http::response exchange_once(const http::request& to_send, const http::url_parts& parts, head_printer& head,
                             download_sink& body) {
    const std::string server = server_of(parts);
    try {
        return http::get(to_send, head, body);
    } catch (const failure&) {
        body.end_line();
        throw;
    } catch (...) {
        body.end_line();
        const std::string reason = why_failed(head, body, server);
        if (body.head_complete() && is_redirect(body.status())) {
            throw failure{network_failed, "the server answered " + std::to_string(body.status()) +
                                              " (a redirect), and then " + reason + "; the redirect is not followed"};
        }
        if (body.head_complete() && !is_the_file(body.status())) {
            throw failure{http_error, not_the_file(body.status()) + ", and then " + reason};
        }
        throw failure{network_failed, reason};
    }
}

int fetch(const options& chosen) {
    // The one reading of each URL: the checks, the request and the base of
    // the next redirect all take these parts.
    http::url_parts parts = checked_url(chosen.url, command_line_scheme(chosen.url), wrong_usage);
    std::unique_ptr<staged_file> file;
    if (!chosen.file.empty()) file = std::make_unique<staged_file>(chosen.file);
    environment::guard network;
    head_printer head(chosen.verbose);
    download_sink body(file ? file->handle() : GetStdHandle(STD_OUTPUT_HANDLE), chosen.keep_errors);

    http::request to_send = request_for(parts, http::path_bytes::ansi_text);
    http::response answer = exchange_once(to_send, parts, head, body);
    for (int redirects = 0; is_redirect(answer.status); ++redirects) {
        const auto location = answer.headers.find("Location");
        if (location == answer.headers.end() || location->second.empty()) {
            throw failure{network_failed, "the server answered " + std::to_string(answer.status) +
                                              " (a redirect) without saying where to"};
        }
        if (redirects == max_redirects) {
            throw failure{network_failed, "more than " + std::to_string(max_redirects) + " redirects, the last to " +
                                              printable(location->second)};
        }
        // Against the URL as it was requested: its path escaped, as the
        // Location's bytes are taken.
        const std::string url = http::resolve_reference("http://" + server_of(parts) + to_send.path, location->second);
        try {
            parts = checked_url(url, http::scheme_of(url), network_failed);
        } catch (const failure& refused) {
            throw failure{network_failed, "cannot follow the redirect to " + printable(url) + ": " + refused.message};
        }
        if (chosen.verbose) std::fprintf(stderr, "redirected (%d) to %s\n", answer.status, printable(url).c_str());
        head.restart();
        body.restart();
        to_send = request_for(parts, http::path_bytes::as_sent);
        answer = exchange_once(to_send, parts, head, body);
    }
    body.end_line();

    if (!is_the_file(answer.status)) {
        if (file && chosen.keep_errors && is_error(answer.status)) file->commit();
        throw failure{http_error, not_the_file(answer.status)};
    }
    if (file) file->commit();
    const double seconds = body.seconds();
    const double rate = seconds > 0 ? static_cast<double>(body.received()) / seconds : 0;
    std::fprintf(stderr, "fetched %llu bytes in %.1f s (%s/s)\n", static_cast<unsigned long long>(body.received()),
                 seconds, mebibytes(static_cast<std::uint64_t>(rate)).c_str());
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    SetConsoleCtrlHandler(on_console_event, TRUE);
    try {
        return fetch(read_command_line(argc, argv));
    } catch (const failure& failed) {
        if (failed.code == done) {
            std::fputs(usage().c_str(), stdout);
        } else {
            std::fprintf(stderr, "fetch: %s\n", failed.message.c_str());
        }
        return failed.code;
    } catch (const std::exception& unexpected) {
        std::fprintf(stderr, "fetch: %s\n", unexpected.what());
        return network_failed;
    }
}
