/*
 * Feeds byte strings through an in-memory stream to http::read_response and compares what comes
 * out with expected text. verdict_of turns a response or an exception into one line, and grind
 * repeats that for each piece size and each way the stream can end, so a table row states bytes
 * and outcome and nothing else. Tests with large input go through read_from at a few chosen piece
 * sizes instead. Small monitors and sinks note the calls the reader makes, so the tests can also
 * check order, counts and lengths. The expected lines hold exact what() texts, so a change to the
 * reader's messages has to be carried into the rows.
 */
#include "internet/http/response.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/portable/memory_stream.hpp"

namespace {

using namespace vantle::internet;
using transport::tcp::stream;
using vantle::testing::in_pieces;
using vantle::testing::memory_stream;
using vantle::testing::stream_end;

// The response that `bytes` make, delivered in pieces of `piece` bytes and
// then ended as `end` says.
http::response read_from(const std::string& bytes, std::size_t piece, stream_end end = stream_end::close) {
    // The default ending is a close because a body without a length or chunks is complete only
    // then; with another ending such a read throws and the caller gets no response.
    memory_stream from(in_pieces(bytes, piece), end);
    http::monitor_type watches_nothing;
    return http::read_response(from, watches_nothing);
}

// Keeps the headers it is told of the last head.
class header_recorder : public http::monitor_type {
public:
    // A list rather than a map, so that order and repeated names survive: "Location: /a" followed
    // by "location: /a" leaves two entries here, while the response's map has room for one.
    std::vector<std::pair<std::string, std::string>> told;

    bool on_status(int) override {
        // A status begins a new head, so what an interim head reported is dropped. After a 100
        // with "X-I: 1" and a 200 with "X-F: a b", X-F alone is left; without the clear, the
        // comparison with the response's headers in verdict_of would fail.
        told.clear();
        return true;
    }
    bool on_response_header(const std::string& name, const std::string& value) override {
        told.emplace_back(name, value);
        return true;
    }
};

// What the reader made of `bytes`, in pieces of `piece` bytes, then `end`:
// the status, each header the monitor was told ("[name=value]"), the body
// in braces; or the what() of the exception.
std::string verdict_of(const std::string& bytes, std::size_t piece, stream_end end) {
    memory_stream from(in_pieces(bytes, piece), end);
    header_recorder monitor;
    try {
        const http::response answer = http::read_response(from, monitor);
        std::string shown = std::to_string(answer.status);
        // Rebuilds the map the response should hold from the fields as they were told. Assignment
        // lets a later field replace the value of an earlier one with the same name, so "Set: 1"
        // and "SET: 2" must end as one entry with the value 2, though the verdict shows both.
        http::header_map told;
        for (const auto& [name, value] : monitor.told) {
            shown.append(" [").append(name).append("=").append(value).append("]");
            told[name] = value;
        }
        // The text returned here matches no row's verdict, so a difference between the monitor's
        // view and the response fails the row even when the status and body are right.
        if (told != answer.headers) return "the headers differ from what the monitor was told";
        return shown + " {" + answer.body + "}";
    } catch (const std::exception& failure) {
        // The exception's text becomes the verdict, which lets a row expect a refusal in the same
        // way as a success. An exception not derived from std::exception is not caught and ends
        // the test.
        return failure.what();
    }
}

// A response's bytes and what the reader must make of them.
struct row {
    const char* name;
    // A std::string and not a const char*, because some rows carry a NUL byte. A literal converted
    // to a string stops at its first NUL, so those rows add the NUL as std::string(1, '\0').
    std::string bytes;
    // Holds for a close, and for the other two endings as well when unless_closed is empty. That
    // is the case for any response that is complete, or refused, before the end of the stream
    // matters.
    std::string verdict;
    // The verdict when the stream ends by a reset or the receive time-out
    // rather than a close, where it differs.
    std::optional<std::string> unless_closed = std::nullopt;
};

// Every row at every split into pieces of 1 to n bytes, and with each
// ending of the stream: the verdict never depends on where a receive ends.
void grind(const std::vector<row>& rows) {
    for (const row& r : rows) {
        // Adds the row's name to each failure reported inside this loop body; the failure message
        // itself gives only the piece size and the ending.
        SCOPED_TRACE(r.name);
        for (const stream_end end : {stream_end::close, stream_end::reset, stream_end::time_out}) {
            // One arm is the row's own string and the other a value made by value_or, so the
            // conditional yields a temporary. Binding it to a const reference keeps it alive for
            // the whole loop body.
            const std::string& expected = end == stream_end::close ? r.verdict : r.unless_closed.value_or(r.verdict);
            // The last size delivers the response in one piece, the first byte by byte. For
            // "...\r\n\r\nhi" the sizes between them put a receive's end inside each line end at
            // some point. A row with empty bytes would run no size at all and so check nothing.
            for (std::size_t piece = 1; piece <= r.bytes.size(); ++piece) {
                const std::string verdict = verdict_of(r.bytes, piece, end);
                if (verdict != expected) {
                    ADD_FAILURE() << "pieces of " << piece << ", stream end " << static_cast<int>(end) << ": "
                                  << verdict << "\n expected: " << expected;
                    // Leaves the loop over piece sizes alone: a broken row is reported once for
                    // each ending instead of once for each size, and the remaining endings and
                    // rows still run.
                    break;
                }
            }
        }
    }
}

// The what() of http::closed without detail, the verdict when the stream ends before the response
// is complete. As a row's third value it holds for every ending; as the fourth it holds for reset
// and time-out, where a close would have completed the body.
const std::string cut = "http.closed[]";

TEST(read_response, reads_the_same_at_every_split) {
    // Two chunks, of 5 and of hexadecimal A = 10 bytes, make the 15-byte body. The upper-case
    // digit and the 0 chunk with its empty line are part of what has to survive each split.
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: 1\r\n\r\n5\r\nhello\r\nA\r\n, world!!!\r\n0\r\n\r\n";
    const std::string framed = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    // The chunked response is the longer of the two, so its piece sizes include every size that
    // splits the framed one.
    for (std::size_t piece = 1; piece <= chunked.size(); ++piece) {
        SCOPED_TRACE(piece);
        const http::response first = read_from(chunked, piece);
        EXPECT_EQ(first.status, 200);
        EXPECT_EQ(first.body, "hello, world!!!");
        // Sent as "X-A" and looked up as "x-a": the header map finds a name whatever its letter
        // case.
        EXPECT_EQ(first.headers.at("x-a"), "1");
        EXPECT_EQ(read_from(framed, piece).body, "hello");
    }
}

TEST(read_response, line_ends) {
    // Ends with the head's empty line, so a row goes on directly with its first chunk-size line.
    // The CR LF head also makes sure that a CR the row begins with belongs to the chunk part.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The "mixed" row shows how line ends are told apart: "B: 2" ends at LF CR, the CR LF after
    // that is the empty line, and "hi" is the body. In the refusals, the text after the colon is
    // what stood in the line before the stray CR, which is nothing when the CR comes first. A lone
    // CR at the very end of the stream gives cut instead, since an LF could still have followed.
    grind({
        {"CR LF", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", "200 [Content-Length=2] {hi}"},
        {"LF", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", "200 [Content-Length=2] {hi}"},
        // LF CR ends a line only where another line follows: after the
        // head's empty line and after a chunk size, a CR is data.
        {"LF CR between head lines, a CR after the empty line the body's",
         "HTTP/1.1 200 OK\n\rContent-Length: 3\n\r\n\rhi", "200 [Content-Length=3] {\rhi}"},
        {"a CR that begins a body without a length", "HTTP/1.1 200 OK\nConnection: close\n\n\r\nline\r\n",
         "200 [Connection=close] {\r\nline\r\n}", cut},
        {"a CR that begins a chunk", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\n\rab\n0\n\n",
         "200 [Transfer-Encoding=chunked] {\rab}"},
        {"LF CR after an interim head", "HTTP/1.1 100 Continue\n\n\rHTTP/1.1 200 OK\nContent-Length: 2\n\nhi",
         "200 [Content-Length=2] {hi}"},
        {"mixed", "HTTP/1.1 200 OK\r\nA: 1\nB: 2\n\r\r\nhi", "200 [A=1] [B=2] {hi}", cut},
        {"a CR after CR LF is the body's", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n\rhi",
         "200 [Content-Length=3] {\rhi}"},
        // Nothing beyond the last LF is waited for, whatever ends the stream.
        {"the stream ends right after the head's last LF", "HTTP/1.1 200 OK\nContent-Length: 0\n\n",
         "200 [Content-Length=0] {}"},
        {"the stream ends right after LF in chunk lines", chunked + "2\nhi\n0\n",
         "200 [Transfer-Encoding=chunked] {hi}"},
        // In a chunked body a line ends at CR LF or LF alone: a CR after an
        // LF is the next line's, as it is after CR LF.
        {"LF in chunk lines, a CR after a size's LF data", chunked + "2\nhi\n2\n\r\n\n0\n",
         "200 [Transfer-Encoding=chunked] {hi\r\n}"},
        {"a CR after the LF that ends a chunk's data", chunked + "2\nhi\n\r2\n\r\n\n0\n",
         "http.invalid_response[a CR without LF after: ]"},
        {"a CR after an LF head, before a chunk size",
         "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n\r3\r\nabc\r\n0\r\n\r\n",
         "http.invalid_response[a CR without LF after: ]"},
        {"a CR after a CR LF head, before a chunk size", chunked + "\r3\r\nabc\r\n0\r\n\r\n",
         "http.invalid_response[a CR without LF after: ]"},
        {"a CR without LF in the status line", "HTTP/1.1 200 OK\rContent-Length: 2\r\n\r\nhi",
         "http.invalid_response[a CR without LF after: HTTP/1.1 200 OK]"},
        {"a CR without LF in a header line", "HTTP/1.1 200 OK\r\nA: 1\r\rContent-Length: 4\r\n\r\nEvil",
         "http.invalid_response[a CR without LF after: A: 1]"},
        {"a CR without LF in a chunk line", chunked + "2\r\rhi\r\n0\r\n\r\n",
         "http.invalid_response[a CR without LF after: 2]"},
        {"a CR cut off by the end of the head", "HTTP/1.1 200 OK\r\n\r", cut},
        {"a CR cut off by the end of a chunk line", chunked + "2\r\nhi\r\n0\r", cut},
    });
}

TEST(read_response, header_lines) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    // The framing field and body that finish a row's head. Because the length is met, the verdict
    // does not depend on how the stream ends, and a row is about its header lines alone.
    const std::string hello = "Content-Length: 5\r\n\r\nhello";
    // Folded parts are trimmed and joined by one space: "one", "\t two " and "  three\t" become
    // "one two three". A blank fold adds nothing, not even the space. Refusals quote the line with
    // unprintable bytes as "?" and at most 64 bytes before "...": the \x01 and 63 of the 100 x's
    // are shown. In a line such as "A:: x", further colons after the first are dropped along with
    // the white space, which leaves "x".
    grind({
        {"a fold continues the header", status + "X-Long: a\r\n b\r\n" + hello,
         "200 [X-Long=a b] [Content-Length=5] {hello}"},
        {"folds with tabs, white space around them", status + "X-A: one\r\n\t two \r\n  three\t\r\n" + hello,
         "200 [X-A=one two three] [Content-Length=5] {hello}"},
        {"a blank fold folds nothing in", status + "X-A: one\r\n \t \r\n" + hello,
         "200 [X-A=one] [Content-Length=5] {hello}"},
        {"a fold of an empty value", status + "X-A:\r\n b\r\n" + hello, "200 [X-A=b] [Content-Length=5] {hello}"},
        {"a fold right after the status line", status + " X-A: b\r\n" + hello,
         "http.invalid_response[a continuation line before any header:  X-A: b]"},
        {"a line without a colon", status + "Server test\r\n" + hello, "http.invalid_response[Server test]"},
        {"a line without a name", status + ":value\r\n" + hello, "http.invalid_response[:value]"},
        {"a line of a colon", status + ":\r\n" + hello, "http.invalid_response[:]"},
        {"a space before the colon", status + "Transfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "http.invalid_response[Transfer-Encoding : chunked]"},
        {"a tab before the colon", status + "Content-Length\t: 5\r\n\r\nhello",
         "http.invalid_response[Content-Length?: 5]"},
        {"a space inside the name", status + "X A: 1\r\n" + hello, "http.invalid_response[X A: 1]"},
        {"a separator in the name", status + "X(A): 1\r\n" + hello, "http.invalid_response[X(A): 1]"},
        {"an 8-bit byte in the name", status + "X\xE9: 1\r\n" + hello, "http.invalid_response[X?: 1]"},
        {"every other token byte", status + "!#$%&'*+-.^_`|~09azAZ: 1\r\n" + hello,
         "200 [!#$%&'*+-.^_`|~09azAZ=1] [Content-Length=5] {hello}"},
        {"a NUL in a value", status + "X-A: a" + std::string(1, '\0') + "b\r\n" + hello,
         "http.invalid_response[X-A: a?b]"},
        {"a NUL in a fold", status + "X-A: a\r\n b" + std::string(1, '\0') + "\r\n" + hello,
         "http.invalid_response[ b?]"},
        {"a long line without a colon, shown short", status + "\x01" + std::string(100, 'x') + "\r\n" + hello,
         "http.invalid_response[?" + std::string(63, 'x') + "...]"},
        {"the value after colons and white space, without trailing blanks",
         status + "Location:\t/ok\r\nA:: x\r\nB: /final   \r\nC: x \t\r\n" + hello,
         "200 [Location=/ok] [A=x] [B=/final] [C=x] [Content-Length=5] {hello}"},
        {"an empty value stays a header", status + "X-Empty:\r\nY: : \r\n" + hello,
         "200 [X-Empty=] [Y=] [Content-Length=5] {hello}"},
        {"names that differ in case", status + "Set: 1\r\nSET: 2\r\n" + hello,
         "200 [Set=1] [SET=2] [Content-Length=5] {hello}"},
        {"an interim head's headers are not the final ones",
         "HTTP/1.1 100 Continue\r\nX-I: 1\r\n\r\n" + status + "X-F: a\r\n b\r\n" + hello,
         "200 [X-F=a b] [Content-Length=5] {hello}"},
    });
}

// A response names one URI: repeated Location fields must agree.
TEST(read_response, location) {
    const std::string found = "HTTP/1.1 302 Found\r\n";
    // A length of zero completes each response at its head, so a verdict other than a refusal
    // shows the headers and an empty body under each ending.
    const std::string empty = "Content-Length: 0\r\n\r\n";
    // Values are compared as trimmed bytes, so "/a" and "\t/a " agree, while "/A" and "/a/" each
    // differ from "/a". In the row of three, the first two agree and the refusal comes from the
    // third. Only the final head is judged: two different values in a 103 head do no harm. Long
    // values are cut to 64 bytes, here the slash and 63 x's.
    grind({
        {"two different", found + "Location: /a\r\nLocation: /b\r\n" + empty,
         "http.invalid_response[Location given twice, as /a and /b]"},
        {"differing in letter case", found + "Location: /a\r\nlocation: /A\r\n" + empty,
         "http.invalid_response[Location given twice, as /a and /A]"},
        {"a third one differs", found + "Location: /a\r\nLocation: /a\r\nLocation: /a/\r\n" + empty,
         "http.invalid_response[Location given twice, as /a and /a/]"},
        {"a long one, shown by its start",
         found + "Location: /" + std::string(100, 'x') + "\r\nLocation: /b\r\n" + empty,
         "http.invalid_response[Location given twice, as /" + std::string(63, 'x') + "... and /b]"},
        {"the same twice, white space aside", found + "Location: /a\r\nlocation:\t/a \r\n" + empty,
         "302 [Location=/a] [location=/a] [Content-Length=0] {}"},
        {"an interim head's counts for nothing",
         "HTTP/1.1 103 Early Hints\r\nLocation: /a\r\n\r\n" + found + "Location: /b\r\n" + empty,
         "302 [Location=/b] [Content-Length=0] {}"},
        {"two in an interim head", "HTTP/1.1 103 Early Hints\r\nLocation: /a\r\nLocation: /b\r\n\r\n" + found + empty,
         "302 [Content-Length=0] {}"},
    });
}

TEST(read_response, status) {
    // Begins with the CR LF that ends the status line, so a row writes its status line without a
    // line end. The zero length then completes the response at once.
    const std::string empty = "\r\nContent-Length: 0\r\n\r\n";
    // The version must be "HTTP/1." and one digit, followed by a space, and the status exactly
    // three digits; the reason may be absent. Empty lines before the status line are skipped, but
    // a space or tab at its start is refused. The long line is quoted by 64 bytes, the 9 of
    // "HTTP/1.1 " and 55 x's. A 204 or 304 is complete after its head: the 304 with
    // "Content-Length: 10" yields an empty body under each ending and never waits for ten bytes.
    grind({
        {"HTTP/1.0 and a reason", "HTTP/1.0 404 Not Found" + empty, "404 [Content-Length=0] {}"},
        {"no reason", "HTTP/1.1 200" + empty, "200 [Content-Length=0] {}"},
        {"empty lines first, runs of spaces", "\r\n\n\r\nHTTP/1.1  204   No Content\r\n\r\n", "204 {}"},
        {"one digit", "HTTP/1.1 2 OK" + empty, "http.invalid_response[HTTP/1.1 2 OK]"},
        {"a sign", "HTTP/1.1 -12 OK" + empty, "http.invalid_response[HTTP/1.1 -12 OK]"},
        {"letters", "HTTP/1.1 abc OK" + empty, "http.invalid_response[HTTP/1.1 abc OK]"},
        {"four digits", "HTTP/1.1 2000 OK" + empty, "http.invalid_response[HTTP/1.1 2000 OK]"},
        {"digits then letters", "HTTP/1.1 200OK" + empty, "http.invalid_response[HTTP/1.1 200OK]"},
        {"lower case", "http/1.1 200 OK" + empty, "http.invalid_response[http/1.1 200 OK]"},
        {"one word", "HTTP/1.1\r\n\r\n", "http.invalid_response[HTTP/1.1]"},
        {"no minor version", "HTTP/1 200 OK" + empty, "http.invalid_response[HTTP/1 200 OK]"},
        {"a letter after HTTP/1", "HTTP/1x 200 OK" + empty, "http.invalid_response[HTTP/1x 200 OK]"},
        {"a dot, no digit", "HTTP/1. 200 OK" + empty, "http.invalid_response[HTTP/1. 200 OK]"},
        {"a letter as the minor version", "HTTP/1.x 200 OK" + empty, "http.invalid_response[HTTP/1.x 200 OK]"},
        {"two digits as the minor version", "HTTP/1.10 200 OK" + empty, "http.invalid_response[HTTP/1.10 200 OK]"},
        {"text after the version", "HTTP/1.1x 200 OK" + empty, "http.invalid_response[HTTP/1.1x 200 OK]"},
        {"another major version", "HTTP/2.0 200 OK" + empty, "http.invalid_response[HTTP/2.0 200 OK]"},
        // The line starts with its version, and holds no control byte but HT.
        {"a space first", " HTTP/1.1 200 OK" + empty, "http.invalid_response[ HTTP/1.1 200 OK]"},
        {"spaces first, after an empty line", "\r\n   HTTP/1.1 200 OK" + empty,
         "http.invalid_response[   HTTP/1.1 200 OK]"},
        {"a tab first", "\tHTTP/1.1 200 OK" + empty, "http.invalid_response[?HTTP/1.1 200 OK]"},
        {"a NUL in the reason", "HTTP/1.1 200 O" + std::string(1, '\0') + "K" + empty,
         "http.invalid_response[HTTP/1.1 200 O?K]"},
        {"an escape in the reason", "HTTP/1.1 200 \x1b[2J" + empty, "http.invalid_response[HTTP/1.1 200 ?[2J]"},
        {"a DEL in the reason", "HTTP/1.1 200 O\x7fK" + empty, "http.invalid_response[HTTP/1.1 200 O?K]"},
        {"a NUL for the reason", "HTTP/1.1 200 " + std::string(1, '\0') + empty,
         "http.invalid_response[HTTP/1.1 200 ?]"},
        {"a tab and 8-bit bytes in the reason", "HTTP/1.1 200 O\tK caf\xE9" + empty, "200 [Content-Length=0] {}"},
        // A refused line is named by its start: what() stays short.
        {"a long status line", "HTTP/1.1 " + std::string(300, 'x') + empty,
         "http.invalid_response[HTTP/1.1 " + std::string(55, 'x') + "...]"},
        // An interim head's framing fields frame nothing.
        {"an interim head's Content-Length",
         "HTTP/1.1 100 Continue\r\nContent-Length: 3\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nhello!",
         "200 [Content-Length=6] {hello!}"},
        {"an interim head's Content-Length, none in the final one",
         "HTTP/1.1 100 Continue\r\nContent-Length: 3\r\n\r\nHTTP/1.1 200 OK\r\n\r\nhello!", "200 {hello!}", cut},
        {"an interim head's Transfer-Encoding",
         "HTTP/1.1 103 Early Hints\r\nTransfer-Encoding: chunked\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi",
         "200 [Content-Length=2] {hi}"},
        {"an interim head's Transfer-Encoding beside final chunks",
         "HTTP/1.1 103 Early Hints\r\nTransfer-Encoding: gzip\r\n\r\nHTTP/1.1 200 OK\r\n"
         "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         "200 [Transfer-Encoding=chunked] {hi}"},
        {"interim heads, then the final one",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\nHTTP/1.1 200 OK\r\n"
         "Content-Length: 2\r\n\r\nhi",
         "200 [Content-Length=2] {hi}"},
        {"101 never asked for", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\n\r\nother bytes",
         "http.invalid_response[101 Switching Protocols, which the request did not ask for]"},
        {"204 ends with its head", "HTTP/1.1 204 No Content\r\n\r\nstray bytes", "204 {}"},
        {"304 ends with its head, whatever its length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n",
         "304 [Content-Length=10] {}"},
        {"304 ends with its head, chunked or not",
         "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello",
         "304 [Transfer-Encoding=chunked] {}"},
    });
}

TEST(read_response, length) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    // Stops after the field, without the head's empty line, unlike the string of the same name in
    // other tests here. The rows add Content-Length fields or the "\r\n" that ends the head
    // themselves.
    const std::string chunked = status + "Transfer-Encoding: chunked\r\n";
    // The start of a message; each row adds the refused value and the closing bracket. An empty
    // value therefore leaves just the bracket.
    const std::string no_number = "http.invalid_response[Content-Length is no decimal number below 2^64: ";
    // Repeated lengths are compared as numbers: 5 and 05 agree, 5 and 6 do not, and 010 is ten,
    // not eight. Each value must be a number first, so 5 beside x is reported as no number rather
    // than as a difference. 2^64 - 1 is still a number but more than a string can hold, and fails
    // with another message than 2^64 does. A byte past the length, as in "hi!" with length 2,
    // fails the read instead of being dropped.
    grind({
        {"digits", status + "Content-Length: 5\r\n\r\nhello", "200 [Content-Length=5] {hello}"},
        {"white space around", status + "Content-Length: \t 5 \t\r\n\r\nhello", "200 [Content-Length=5] {hello}"},
        {"leading zeros", status + "Content-Length: 005\r\n\r\nhello", "200 [Content-Length=005] {hello}"},
        {"leading zeros, decimal all the same", status + "Content-Length: 010\r\n\r\n0123456789",
         "200 [Content-Length=010] {0123456789}"},
        {"not a number", status + "Content-Length: crap\r\n\r\n", no_number + "crap]"},
        {"a minus", status + "Content-Length: -6\r\n\r\nhello!", no_number + "-6]"},
        {"a plus", status + "Content-Length: +5\r\n\r\nhello", no_number + "+5]"},
        {"digits, then text", status + "Content-Length: 5 bytes\r\n\r\nhello", no_number + "5 bytes]"},
        {"empty", status + "Content-Length:\r\n\r\n", no_number + "]"},
        {"a list", status + "Content-Length: 5, 5\r\n\r\nhello", no_number + "5, 5]"},
        {"the same twice", status + "Content-Length: 5\r\ncontent-length: 05\r\n\r\nhello",
         "200 [Content-Length=5] [content-length=05] {hello}"},
        {"two different", status + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
         "http.invalid_response[Content-Length given twice, as 5 and 6]"},
        {"a bad one beside a good one", status + "Content-Length: 5\r\nContent-Length: x\r\n\r\nhello",
         no_number + "x]"},
        {"2^64 - 1, beyond any string", status + "Content-Length: 18446744073709551615\r\n\r\nabc",
         "Content-Length beyond the body's capacity"},
        {"2^64", status + "Content-Length: 18446744073709551616\r\n\r\nabc", no_number + "18446744073709551616]"},
        {"beside chunks, any value frames nothing",
         chunked + "Content-Length: crap\r\nContent-Length: 7\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         "200 [Transfer-Encoding=chunked] [Content-Length=crap] [Content-Length=7] {hi}"},
        {"a length met, whatever ends the stream", status + "Content-Length: 2\r\n\r\nhi",
         "200 [Content-Length=2] {hi}"},
        {"a length not met", status + "Content-Length: 9\r\n\r\nhi", cut},
        {"bytes beyond the length", status + "Content-Length: 2\r\n\r\nhi!", cut},
        // Only the server's close says where such a body ends.
        {"no length: only a close ends the body", status + "Connection: close\r\n\r\npartial",
         "200 [Connection=close] {partial}", cut},
        {"chunks cut", chunked + "\r\n2\r\nhi\r\n", cut},
    });
}

// Repeated "Transfer-Encoding" fields are one list of codings, of which
// only "chunked" alone is read.
TEST(read_response, transfer_codings) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    // Begins with the CR LF that ends the head, so the rows put their Transfer-Encoding lines,
    // each with its own line end, directly before it.
    const std::string chunks = "\r\n2\r\nhi\r\n0\r\n\r\n";
    const std::string unsupported = "http.invalid_response[unsupported transfer-encoding]";
    // The refusals use a well-formed chunked body, so nothing but the list of codings can cause
    // them. Two fields that each say "chunked" count like "chunked, chunked" in one field, and an
    // empty value is refused as well rather than treated as no coding.
    grind({
        {"chunked in any letter case, white space around", status + "Transfer-Encoding: \tChUnKeD \r\n" + chunks,
         "200 [Transfer-Encoding=ChUnKeD] {hi}"},
        {"gzip, then chunked in a field of its own",
         status + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n" + chunks, unsupported},
        {"chunked, then gzip in a field of its own",
         status + "Transfer-Encoding: chunked\r\ntransfer-encoding: gzip\r\n" + chunks, unsupported},
        {"chunked in two fields", status + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n" + chunks,
         unsupported},
        {"chunked twice in one field", status + "Transfer-Encoding: chunked, chunked\r\n" + chunks, unsupported},
        {"gzip alone", status + "Transfer-Encoding: gzip\r\n" + chunks, unsupported},
        {"an empty coding", status + "Transfer-Encoding:\r\n" + chunks, unsupported},
    });
}

TEST(read_response, chunk_sizes) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A ";" after the size, with or without blanks between, decides which error is raised: "5
    // ;x=y" and "5 \r\n" both stop at byte 0x20, but the first is reported as a chunk extension.
    // Without a digit before it, ";" is just an invalid byte. Leading zeros do not count towards
    // the sixteen digits, so a long run of them before 3 still means 3, whereas a 1 with sixteen
    // zeros is 2^64 and is refused.
    grind({
        {"both letter cases", chunked + "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n",
         "200 [Transfer-Encoding=chunked] {0123456789abcdefghijk}"},
        {"leading zeros", chunked + "00000000000000000003\r\nabc\r\n0\r\n\r\n",
         "200 [Transfer-Encoding=chunked] {abc}"},
        {"an extension", chunked + "5;name=value\r\nhello\r\n0\r\n\r\n",
         "translate.invalid_codeword.chunk_extension[Invalid Codeword 0x3B]"},
        {"white space, then an extension", chunked + "5 ;x=y\r\nhello\r\n0\r\n\r\n",
         "translate.invalid_codeword.chunk_extension[Invalid Codeword 0x20]"},
        {"a tab, then an extension", chunked + "5\t;x\r\nhello\r\n0\r\n\r\n",
         "translate.invalid_codeword.chunk_extension[Invalid Codeword 0x09]"},
        {"an extension without a size", chunked + ";x\r\nhello\r\n0\r\n\r\n",
         "translate.invalid_codeword[Invalid Codeword 0x3B]"},
        {"white space without an extension", chunked + "5 \r\nhello\r\n0\r\n\r\n",
         "translate.invalid_codeword[Invalid Codeword 0x20]"},
        {"no hexadecimal number", chunked + "5x;y\r\nhello\r\n0\r\n\r\n",
         "translate.invalid_codeword[Invalid Codeword 0x78]"},
        // Sixteen significant digits are a size of 64 bits, read; the data
        // of so large a chunk is then cut.
        {"a size of 16 digits", chunked + "0001000000000000000\r\nabc", cut},
        {"the largest size", chunked + "ffffffffffffffff\r\nabc", cut},
        {"a size beyond 64 bits", chunked + "10000000000000000\r\nabc\r\n0\r\n\r\n",
         "http.invalid_response[10000000000000000]"},
        {"a long size", chunked + std::string(300, 'f') + "\r\nabc\r\n0\r\n\r\n",
         "http.invalid_response[" + std::string(64, 'f') + "...]"},
    });
}

// A chunk's data ends where its size says: exactly one line end follows
// it, then a line that holds the next size. A server that counts
// otherwise would splice its chunks into a wrong body.
TEST(read_response, chunk_data_ends_where_its_size_says) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The start of a message; a row adds the chunk's size and the text found where the line end
    // belongs, read up to the next line end or the end of the stream.
    const std::string after = "http.invalid_response[no line end after a chunk of ";
    const std::string empty_size = "http.invalid_response[an empty line where a chunk size belongs]";
    // For "3\r\nabc5\r\nhello" the reader takes "abc", expects a line end, finds "5" and names it.
    // A stream that ends after "abcX" gives the same kind of refusal, because the X already proves
    // the size wrong; one that ends after "abc" or "abc\r" is merely cut, since the line end could
    // still have come. With two line ends, the first closes the data and the second is an empty
    // line in the place of a size.
    grind({
        {"the next size right after the data", chunked + "3\r\nabc5\r\nhello\r\n0\r\n\r\n", after + "3 bytes: 5]"},
        {"the last size right after the data", chunked + "5\r\nhello0\r\n\r\n", after + "5 bytes: 0]"},
        {"a size one too small", chunked + "2\r\nab1\r\nc\r\n0\r\n\r\n", after + "2 bytes: 1]"},
        {"LF line ends", chunked + "3\nabcd\n0\n\n", after + "3 bytes: d]"},
        {"a long run, named by its start", chunked + "3\r\nabc" + std::string(100, 'x') + "\r\n0\r\n\r\n",
         after + "3 bytes: " + std::string(64, 'x') + "...]"},
        {"a byte after the data, then the end", chunked + "3\r\nabcX", after + "3 bytes: X]"},
        {"bytes and a CR after the data, then the end", chunked + "3\r\nabcXY\r", after + "3 bytes: XY]"},
        {"a CR without LF after the data", chunked + "3\r\nabc\rd\r\n0\r\n\r\n",
         "http.invalid_response[a CR without LF after: ]"},
        {"two line ends after the data", chunked + "3\r\nabc\r\n\r\n0\r\n\r\n", empty_size},
        {"two LFs after the data", chunked + "3\nabc\n\n0\n\n", empty_size},
        {"an empty line before the first size", chunked + "\r\n3\r\nabc\r\n0\r\n\r\n", empty_size},
        {"LF line ends throughout", chunked + "3\nabc\n2\nde\n0\n\n", "200 [Transfer-Encoding=chunked] {abcde}"},
        {"the stream ends right after the data", chunked + "3\r\nabc", cut},
        {"the stream ends after the data's CR", chunked + "3\r\nabc\r", cut},
        {"the stream ends after the data's line end", chunked + "3\r\nabc\r\n", cut},
    });
}

// Fills up with x's to exactly `length` bytes. A start longer than that would be shortened by
// resize, so callers pass a length of at least the start's.
std::string padded(std::string start, std::size_t length) {
    start.resize(length, 'x');
    return start;
}

// A head of LF line ends, of exactly `size` bytes (the limit's count, in
// which each line end is one byte), in header lines of at most 60,001.
std::string head_of(std::size_t size) {
    const std::string status = "HTTP/1.1 200 OK\n";
    // What is left for header lines after the 16 bytes of the status line and the one LF that ends
    // the head. The sizes are unsigned, so a size below 17 would wrap around to a huge number.
    const std::size_t for_headers = size - status.size() - 1;
    // Rounds up, so that a remainder gets a line as well. One header line could not hold the whole
    // head, as it would pass the limit on a line's length before the head's limit is reached.
    const std::size_t lines = (for_headers + 60000) / 60001;
    std::string head = status;
    for (std::size_t i = 0; i < lines; ++i) {
        // Splits the bytes evenly and gives the first line the remainder. For size 262,144 there
        // are 262,127 bytes for 5 lines: the first gets 52,427, the other four 52,425 each, and
        // with the 17 bytes of status line and empty line the sum is exact again.
        const std::size_t share = for_headers / lines + (i == 0 ? for_headers % lines : 0);
        // The share counts the line's LF, hence one byte less of text.
        head += padded("X-" + std::to_string(i) + ": ", share - 1) + "\n";
    }
    return head + "\n";
}

std::string headers_counted(std::size_t count) {
    std::string block;
    // The index makes each name different, so no two lines are a repetition of one field, and the
    // number of lines equals the number of distinct headers.
    for (std::size_t i = 0; i < count; ++i) block += "X-" + std::to_string(i) + ": v\r\n";
    return block;
}

// Each limit exactly at the limit, and one beyond it, in pieces of a few
// sizes: those around a receive's end matter, and at a limit of 256 KiB
// grinding every size would take long.
TEST(read_response, holds_each_limit_exactly) {
    // The limit on a line counts its text without the line end: the rows at the limit pad the text
    // to exactly `line` bytes and put the line end after it.
    const std::size_t line = http::max_line_length;
    const std::size_t count = http::max_header_count;
    // The message quotes the first 64 bytes of the line, so it is enough to pass a text that
    // starts like the refused one; its length is of no importance beyond that.
    const auto overlong = [](const std::string& line_start) {
        return "http.invalid_response[line longer than " + std::to_string(http::max_line_length) +
               " bytes: " + line_start.substr(0, 64) + "...]";
    };
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = status + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string too_many = "http.invalid_response[more than " + std::to_string(count) + " header lines]";
    const std::string too_long = "http.invalid_response[response head longer than " +
                                 std::to_string(http::max_head_size) + " bytes]";
    struct limit_row {
        const char* name;
        std::string bytes;
        std::string failure;  // empty: the body "body" is read
    };
    // The chunk-size row at the limit is line - 1 zeros and a 4, still a chunk of four bytes; one
    // zero more passes the limit although the value is the same. Header lines are counted across
    // heads: 100 in the interim head and count - 100 in the final one are accepted, count - 99
    // makes one too many. Rows without a length or chunks rely on the close that read_from ends
    // the stream with.
    const limit_row rows[] = {
        {"a status line at the limit", padded("HTTP/1.1 200 ", line) + "\r\n\r\nbody", ""},
        {"a status line beyond", padded("HTTP/1.1 200 ", line + 1) + "\r\n\r\nbody",
         overlong(padded("HTTP/1.1 200 ", line))},
        {"a header line at the limit", status + padded("X-Long: ", line) + "\n\nbody", ""},
        {"a header line beyond", status + padded("X-Long: ", line + 1) + "\n\nbody",
         overlong(padded("X-Long: ", line))},
        {"a chunk-size line at the limit", chunked + std::string(line - 1, '0') + "4\r\nbody\r\n0\r\n\r\n", ""},
        {"a chunk-size line beyond", chunked + std::string(line, '0') + "4\r\nbody\r\n0\r\n\r\n",
         overlong(std::string(line, '0'))},
        {"a head at the limit", head_of(http::max_head_size) + "body", ""},
        {"a head beyond", head_of(http::max_head_size + 1) + "body", too_long},
        {"header lines at the limit", status + headers_counted(count) + "\r\nbody", ""},
        {"header lines beyond", status + headers_counted(count + 1) + "\r\nbody", too_many},
        {"header lines at the limit with an interim head's",
         "HTTP/1.1 100 Continue\r\n" + headers_counted(100) + "\r\n" + status + headers_counted(count - 100) +
             "\r\nbody",
         ""},
        {"header lines beyond with an interim head's",
         "HTTP/1.1 100 Continue\r\n" + headers_counted(100) + "\r\n" + status + headers_counted(count - 99) +
             "\r\nbody",
         too_many},
    };
    for (const limit_row& r : rows) {
        // Pieces of `line` and `line + 1` bytes let a receive end right at the limit and one byte
        // past it. A braced list needs a single type, so the two literals are written as
        // std::size_t.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, line, line + 1, r.bytes.size()}) {
            SCOPED_TRACE(std::string(r.name) + ", pieces of " + std::to_string(piece));
            std::string failure;
            std::string body;
            try {
                // When the read throws, the assignment does not happen and the body stays empty;
                // when it succeeds, the failure stays empty. Together the two strings therefore
                // tell the outcomes apart.
                body = read_from(r.bytes, piece).body;
            } catch (const std::exception& refused) {
                failure = refused.what();
            }
            const std::string expected_body = r.failure.empty() ? "body" : "";
            // Both are compared, so a row that should be refused fails if it is read, and a row
            // that should be read fails if it throws or yields another body.
            if (failure != r.failure || body != expected_body) {
                ADD_FAILURE() << "read as " << (failure.empty() ? "the body {" + body.substr(0, 64) + "}" : failure)
                              << "\n expected: " << (r.failure.empty() ? "the body {body}" : r.failure);
                // One report for each row is enough: the other piece sizes are skipped and the
                // next row goes on.
                break;
            }
        }
    }
}

// Writes the number as a chunk-size line needs it, without a "0x" prefix: 4106 becomes "100a".
std::string hexadecimal(std::size_t number) {
    std::ostringstream digits;
    digits << std::hex << number;
    return digits.str();
}

class counting_sink : public http::body_sink {
public:
    // Counts and keeps nothing, so the test can compare the total with the announced length. begin
    // is left to the base class.
    void write(const char*, std::size_t count) override { bytes += count; }
    std::size_t bytes = 0;
};

// Records what each report of a body piece says.
class piece_recorder : public http::monitor_type {
public:
    // One text for each report, as "size=length +piece of announced". The string's own size stands
    // beside the length argument, so a report in which they disagree shows up as unequal numbers.
    std::vector<std::string> told;
    std::size_t largest_capacity = 0;

    bool on_response_body(const std::string& received, std::uint32_t length, std::uint32_t piece,
                          std::uint32_t announced) override {
        told.push_back(std::to_string(received.size()) + "=" + std::to_string(length) + " +" + std::to_string(piece) +
                       " of " + std::to_string(announced));
        // Looks at the storage during the read, after each piece, because the finished response
        // would not show that the string had once been larger.
        largest_capacity = std::max(largest_capacity, received.capacity());
        return true;
    }
};

// A body of known length, and a chunk that holds a whole receive, go from
// the stream straight into the body's storage once the bytes that came
// with the head are taken: no copy through the receive buffer. The
// monitor is still told of each receive, and the storage never passes the
// length. The sink takes its pieces from the receive buffer.
TEST(read_response, receives_straight_into_the_body) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    {
        // The first piece brings three body bytes along with the head, and those pass through the
        // receive buffer. The other two pieces, 1500 and 1497 bytes, complete the 3000 and must
        // each go directly into the body, which makes two direct fills but three reports.
        memory_stream from({status + "Content-Length: 3000\r\n\r\nabc", std::string(1500, 'd'),
                            std::string(1497, 'e')});
        piece_recorder monitor;
        const http::response answer = http::read_response(from, monitor);
        EXPECT_EQ(answer.body, "abc" + std::string(1500, 'd') + std::string(1497, 'e'));
        EXPECT_EQ(from.fills_into, 2);
        EXPECT_EQ(monitor.told,
                  (std::vector<std::string>{"3=3 +3 of 3000", "1503=1503 +1500 of 3000", "3000=3000 +1497 of 3000"}));
        // Storage that grew by doubling could pass 3000; the bound holds only if the reader sizes
        // the body by its announced length.
        EXPECT_LE(monitor.largest_capacity, 3000u);
    }
    {
        // Ten bytes more than one receive, to make the chunk qualify for a direct fill and still
        // leave a rest too small for a second one. That gives one direct fill and two reports.
        const std::string large = std::string(transport::tcp::receive_size + 10, 'x');
        // The head and the size line are pieces of their own, so no chunk data has arrived with
        // them when the data begins.
        memory_stream from({status + "Transfer-Encoding: chunked\r\n\r\n", hexadecimal(large.size()) + "\r\n",
                            large + "\r\n0\r\n\r\n"});
        piece_recorder monitor;
        EXPECT_EQ(http::read_response(from, monitor).body, large);
        EXPECT_EQ(from.fills_into, 1);
        EXPECT_EQ(monitor.told.size(), 2u);
    }
    {
        memory_stream from({status + "Content-Length: 3000\r\n\r\nabc", std::string(2997, 'd')});
        piece_recorder monitor;
        counting_sink sink;
        http::read_response(from, monitor, sink);
        EXPECT_EQ(sink.bytes, 3000u);
        // The same response as in the first block, but with a sink: the bytes must not be written
        // into a body string, so no direct fill may be counted.
        EXPECT_EQ(from.fills_into, 0);
    }
}

// The downloader tells a stalled server by the time-out nested in closed.
TEST(read_response, a_body_without_length_that_the_time_out_ends_is_cut) {
    // Neither a length nor chunks, so the 1000 bytes are complete only if the server closes; here
    // the time-out ends the stream instead.
    memory_stream from({"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(1000, 'x')}, stream_end::time_out);
    http::monitor_type watches_nothing;
    // Stays empty if nothing is thrown, or if the exception carries no nested one, and the
    // comparison at the end then fails.
    std::string nested;
    try {
        http::read_response(from, watches_nothing);
    } catch (const http::closed& failure) {
        try {
            // Does nothing when no exception is nested. A nested one of another type is not caught
            // by the handler here, so it leaves the test and fails it.
            std::rethrow_if_nested(failure);
        } catch (const stream::connection_timed_out& timed_out) {
            nested = timed_out.what();
        }
    }
    EXPECT_EQ(nested, "internet.transport.connection_failed.connection_timed_out[recv() failed]");
}

TEST(announced_length, reads_decimal_digits_below_2_to_the_64) {
    struct length_row {
        const char* text;
        std::optional<std::uint64_t> length;  // none: invalid_response
    };
    // 4294967296 is 2^32, the first value that 32 bits cannot hold, and 18446744073709551616 is
    // 2^64, the first that 64 bits cannot. " 7" is refused because these maps are filled by hand:
    // the white space a response may have around a value is removed when its header lines are
    // read, not in this function.
    const length_row rows[] = {
        {"5", 5},
        {"0", 0},
        {"4294967296", 4294967296u},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"+3", std::nullopt},
        {" 7", std::nullopt},
        {"none", std::nullopt},
        {"", std::nullopt},
    };
    for (const length_row& r : rows) {
        SCOPED_TRACE(r.text);
        // The odd spelling checks at the same time that the field is found whatever its letter
        // case.
        const http::header_map headers{{"content-LENGTH", r.text}};
        // Asks whether a length is expected, not whether it is zero: the row "0" holds a value and
        // takes this branch.
        if (r.length) {
            EXPECT_EQ(http::announced_length(headers), r.length);
        } else {
            EXPECT_THROW(http::announced_length(headers), http::invalid_response);
        }
    }
    // A missing field is no error and gives no length, unlike a field with an empty value, which
    // throws.
    EXPECT_EQ(http::announced_length(http::header_map{{"Server", "x"}}), std::nullopt);
}

// Tells each call, so that the order shows.
class head_first_sink : public http::body_sink {
public:
    std::vector<std::string> calls;
    void begin(const http::response& head, std::optional<std::uint64_t> announced) override {
        // Writes an absent length as "none", so that it cannot be confused with an announced 0.
        calls.push_back("begin " + std::to_string(head.status) + " " +
                        (announced ? std::to_string(*announced) : "none"));
    }
    // Copies the bytes by their count; the pointer and count are all it needs, and no terminating
    // NUL is assumed.
    void write(const char* bytes, std::size_t count) override { calls.push_back(std::string(bytes, count)); }
};

TEST(read_response, a_status_without_a_body_shows_a_sink_an_empty_one) {
    // The time-out makes waiting visible: a reader that wanted the ten announced bytes would find
    // five and then throw, instead of returning the 304.
    memory_stream from({"HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", "stray"}, stream_end::time_out);
    http::monitor_type watches_nothing;
    head_first_sink sink;
    EXPECT_EQ(http::read_response(from, watches_nothing, sink).status, 304);
    // The sink is told 0 and not the header's 10, as no body follows this status. The single entry
    // also shows that begin comes even without a body and that "stray" never reaches write.
    EXPECT_EQ(sink.calls, std::vector<std::string>{"begin 304 0"});
}

}  // namespace
