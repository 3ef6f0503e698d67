// http_throughput [--library-only] ROUNDS HOST PORT PATH LABEL [PORT PATH LABEL ...]:
// times one body per target fetched over loopback by the library's HTTP
// client and by its rivals, each reading at 8 KiB and at the library's
// receive size and either keeping the body or dropping it, and by a bare
// loop that receives straight into the kept body (the limit of keeping
// one), in interleaved rounds. Prints the fastest and the median
// throughput, the process's CPU time for one body, the peak growth of the
// pages written and, for the bare loops, what one receive brought; then, for
// the pairs that do the same work, the ratio of their fastest transfers and
// the medians of the rounds' ratios of throughput and of CPU time. With
// --library-only, only the library and the bare loops of its receive size.
#include <winsock2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "internet/environment/guard.hpp"
#include "internet/http/exchange.hpp"
#include "internet/transport/tcp/base.hpp"
#include "system_clients.hpp"
#include "testing/windows/memory_sampler.hpp"
#include "text/search.hpp"

namespace {

using namespace vantle::internet;
using transport::tcp::receive_size;

// A transfer returns the body bytes it received; the bare loops also count
// their receives, which tell how much one receive brought. A contender that
// has no form for the target's response declines it, and sits it out.
struct transfer_counts {
    std::uint64_t receives = 0;
    bool declined = false;
};
using transfer = std::function<std::uint64_t(const target&, transfer_counts&)>;

std::uint64_t library_get(const target& where, transfer_counts&) {
    return http::get(http::request(where.url())).body.size();
}

class counting_sink : public http::body_sink {
public:
    void write(const char*, std::size_t count) override { bytes += count; }
    std::uint64_t bytes = 0;
};

std::uint64_t library_sink(const target& where, transfer_counts&) {
    counting_sink sink;
    http::monitor_type plain;
    http::get(http::request(where.url()), plain, sink);
    return sink.bytes;
}

// The number after "Content-Length:" in a response head, 0 without one.
std::size_t length_in(const std::string& lowered_head) {
    const std::string::size_type at = lowered_head.find("\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(lowered_head.c_str() + at + 16, nullptr, 10);
}

// Undoes chunked framing as bytes arrive, handing on the data bytes only.
// Enough for a server that sends no extensions and no trailers.
class chunk_decoder {
public:
    template <class deliver>
    void feed(const char* bytes, std::size_t count, deliver&& take) {
        const char* const end = bytes + count;
        while (bytes < end) {
            if (left_ > 0) {
                const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(left_, end - bytes));
                take(bytes, taken);
                bytes += taken;
                left_ -= taken;
                if (left_ == 0) skip_line_end_ = true;
                continue;
            }
            const char byte = *bytes++;
            if (byte == '\n') {
                if (skip_line_end_) {
                    skip_line_end_ = false;
                } else {
                    left_ = size_;
                    size_ = 0;
                }
            } else if (byte != '\r' && !skip_line_end_) {
                size_ = size_ * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(byte))
                                                                    ? byte - '0'
                                                                    : (byte | 0x20) - 'a' + 10);
            }
        }
    }

private:
    std::uint64_t size_ = 0;  // of the chunk whose size line is being read
    std::uint64_t left_ = 0;  // data bytes of the current chunk still to come
    bool skip_line_end_ = false;
};

// A connection to `where` with the request sent by hand, or INVALID_SOCKET.
SOCKET requested(const target& where) {
    const SOCKET connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(where.port);
    address.sin_addr.s_addr = inet_addr(where.host.c_str());
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(connection);
        return INVALID_SOCKET;
    }
    const std::string request = "GET " + where.path + " HTTP/1.1\r\nConnection: close\r\nHost: " + where.host + ":" +
                                std::to_string(where.port) + "\r\n\r\n";
    send(connection, request.data(), static_cast<int>(request.size()), 0);
    return connection;
}

// The request by hand, then recv() of `how.size` bytes into one buffer until
// the close. The head is found and read for its length and framing; chunks
// are decoded; only body bytes are counted. Keeping, every piece of the body
// is appended to one string, reserved for the announced length: the copy out
// of a receive buffer, one more than bare_recv_into_body's (and than the
// library's get makes of a body with a length).
transfer bare_recv(reading how) {
    return [how](const target& where, transfer_counts& counts) -> std::uint64_t {
        const SOCKET connection = requested(where);
        if (connection == INVALID_SOCKET) return 0;
        std::vector<char> buffer(how.size);
        std::string head, body;
        bool in_body = false, chunked = false;
        chunk_decoder chunks;
        std::uint64_t total = 0;
        const auto take = [&](const char* bytes, std::size_t count) {
            if (how.keep) body.append(bytes, count);
            total += count;
        };
        for (int count; (count = recv(connection, buffer.data(), static_cast<int>(buffer.size()), 0)) > 0;) {
            ++counts.receives;
            const char* bytes = buffer.data();
            std::size_t size = static_cast<std::size_t>(count);
            if (!in_body) {
                head.append(bytes, size);
                const std::string::size_type end = head.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                in_body = true;
                const std::string lowered = vantle::to_lower(head.substr(0, end + 2));
                chunked = lowered.find("\ntransfer-encoding: chunked") != std::string::npos;
                if (how.keep && !chunked) body.reserve(length_in(lowered));
                bytes = head.data() + end + 4;
                size = head.size() - end - 4;
            }
            if (chunked) {
                chunks.feed(bytes, size, take);
            } else if (size > 0) {
                take(bytes, size);
            }
        }
        closesocket(connection);
        return total;
    };
}

// What keeping a body in a string costs at least: the string sized once to
// the announced length, each recv() of at most `read_size` bytes straight
// into the part not yet filled, so that only the body bytes that came with
// the head are copied (sizing writes each byte of the string once, which no
// string can avoid). Then up to the close, counting any bytes past the length
// as the other loops do. A chunked body has no length to size the string
// to: it declines.
transfer bare_recv_into_body(std::size_t read_size) {
    return [read_size](const target& where, transfer_counts& counts) -> std::uint64_t {
        const SOCKET connection = requested(where);
        if (connection == INVALID_SOCKET) return 0;
        std::vector<char> buffer(read_size);
        std::string head;
        std::string::size_type end = std::string::npos;
        while (end == std::string::npos) {
            const int count = recv(connection, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (count <= 0) {
                closesocket(connection);
                return 0;
            }
            ++counts.receives;
            head.append(buffer.data(), static_cast<std::size_t>(count));
            end = head.find("\r\n\r\n");
        }
        const std::string lowered = vantle::to_lower(head.substr(0, end + 2));
        if (lowered.find("\ntransfer-encoding: chunked") != std::string::npos) {
            counts.declined = true;
            closesocket(connection);
            return 0;
        }
        std::string body(length_in(lowered), '\0');
        const std::size_t with_head = head.size() - end - 4;
        std::size_t filled = std::min(with_head, body.size());
        body.replace(0, filled, head, end + 4, filled);
        std::uint64_t total = with_head;
        while (filled < body.size()) {
            const int count = recv(connection, &body[filled],
                                   static_cast<int>(std::min(read_size, body.size() - filled)), 0);
            if (count <= 0) break;
            ++counts.receives;
            filled += static_cast<std::size_t>(count);
            total += static_cast<std::size_t>(count);
        }
        for (int count; (count = recv(connection, buffer.data(), static_cast<int>(buffer.size()), 0)) > 0;) {
            ++counts.receives;
            total += static_cast<std::size_t>(count);
        }
        closesocket(connection);
        return total;
    };
}

// One round's figures of one contender.
struct sample {
    double rate;                         // MiB/s
    double cpu_seconds;                  // this process's user and kernel time, for one transfer
    std::vector<double> transfer_rates;  // MiB/s of each transfer, in order
};

struct contender {
    contender(std::string label, std::size_t read_size, bool keep, transfer how)
        : name(std::move(label)), read(read_size), keeps(keep), run(std::move(how)) {}
    std::string name;
    std::size_t read;  // bytes per read
    bool keeps;
    transfer run;
    std::vector<sample> rounds;
    double fastest = 0;  // MiB/s of the fastest single transfer of the timed rounds
    // The least and the most body bytes a timed transfer brought: a failed
    // or cut transfer shows as a difference, or as nothing at all.
    std::uint64_t fewest_bytes = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t most_bytes = 0;
    std::size_t peak = 0;  // bytes, in the sampled round
    std::uint64_t bytes = 0;
    std::uint64_t receives = 0;  // per transfer, on average in the last round; 0 for those that do not count them
    bool declined = false;       // of the target: no figures
    double rate() const {
        return median_of([](const sample& each) { return each.rate; });
    }
    double cpu_seconds() const {
        return median_of([](const sample& each) { return each.cpu_seconds; });
    }
    template <class figure>
    double median_of(figure of) const {
        std::vector<double> values;
        for (const sample& each : rounds) values.push_back(of(each));
        return median(values);
    }
    // Of an even number of values, the mean of the middle two.
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
};

std::vector<contender> contenders_for(bool library_only) {
    std::vector<contender> all = {
        {"library get", receive_size, true, library_get},
        {"library get, body to a sink", receive_size, false, library_sink},
        {"bare recv loop, into the body", receive_size, true, bare_recv_into_body(receive_size)},
    };
    // The same loop twice: the ratio of the two is what this machine's noise
    // alone makes of a pair that does the same work.
    all.push_back({"bare recv loop, twin", receive_size, false, bare_recv({receive_size, false})});
    std::vector<std::size_t> sizes = {receive_size};
    if (!library_only && receive_size != 8192) sizes.insert(sizes.begin(), 8192);
    for (const std::size_t size : sizes) {
        for (const bool keep : {true, false}) {
            all.push_back({"bare recv loop", size, keep, bare_recv({size, keep})});
            if (library_only) continue;
            all.push_back({"WinHTTP", size, keep, [size, keep](const target& where, transfer_counts&) {
                               return winhttp_get(where, {size, keep});
                           }});
            all.push_back({"WinINet", size, keep, [size, keep](const target& where, transfer_counts&) {
                               return wininet_get(where, {size, keep});
                           }});
        }
    }
    return all;
}

double seconds_since(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double process_cpu_seconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

std::string described(const contender& each) {
    return each.name + ", " + std::to_string(each.read / 1024) + " KiB, " + (each.keeps ? "kept" : "dropped");
}

// Of the contenders called `name` that keep or drop as asked, optionally at
// one read size only, the one of the highest median throughput: chosen by
// another figure than the fastest transfer that the pair is then judged on.
const contender* best(const std::vector<contender>& all, const std::string& name, bool keeps, std::size_t read = 0) {
    const contender* found = nullptr;
    for (const contender& each : all) {
        if (each.keeps != keeps || (read && each.read != read) || each.name != name) continue;
        if (!found || each.rate() > found->rate()) found = &each;
    }
    return found;
}

// First the ratio of the two fastest transfers, each the fastest of as many
// transfers as the other side made in each round (the faster side makes
// more, and the best of more samples would favour it): a busy machine mostly
// slows a transfer, so the fastest is the steadier measure of what a
// contender costs. Then the medians of the rounds' own ratios, with the
// lowest and the highest beside them: a slow spell of the machine during a
// round weighs on both sides.
void print_pair(const contender& ours, const contender* theirs) {
    if (!theirs) return;
    if (theirs->declined) {
        std::printf("  %-46s / %-44s no figures: no form for this response\n", described(ours).c_str(),
                    described(*theirs).c_str());
        return;
    }
    if (ours.most_bytes == 0 || theirs->most_bytes == 0) {
        std::printf("  %-46s / %-44s no figures: a transfer failed\n", described(ours).c_str(),
                    described(*theirs).c_str());
        return;
    }
    std::vector<double> speed, cpu;
    double ours_fastest = 0, theirs_fastest = 0;
    for (std::size_t round = 0; round < ours.rounds.size(); ++round) {
        const sample& mine = ours.rounds[round];
        const sample& other = theirs->rounds[round];
        speed.push_back(mine.rate / other.rate);
        // Process CPU time counts in ticks; a round without one counts as one.
        const double tick = 0.001;
        cpu.push_back(std::max(other.cpu_seconds, tick) / std::max(mine.cpu_seconds, tick));
        const std::size_t transfers = std::min(mine.transfer_rates.size(), other.transfer_rates.size());
        for (std::size_t at = 0; at < transfers; ++at) {
            ours_fastest = std::max(ours_fastest, mine.transfer_rates[at]);
            theirs_fastest = std::max(theirs_fastest, other.transfer_rates[at]);
        }
    }
    const auto spread = [](const std::vector<double>& ratios) {
        char text[32];
        std::snprintf(text, sizeof text, "%5.2f (%.2f-%.2f)", contender::median(ratios),
                      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
        return std::string(text);
    };
    std::printf("  %-46s / %-44s %7.2f  %-18s %-18s\n", described(ours).c_str(), described(*theirs).c_str(),
                ours_fastest / theirs_fastest, spread(speed).c_str(), spread(cpu).c_str());
}

// The least time of one contender's transfers in a round.
constexpr double minimum_round_seconds = 1.0;

void compare(const target& where, const std::string& label, int rounds, bool library_only) {
    std::vector<contender> contenders = contenders_for(library_only);
    // Timed rounds run without the memory sampler, whose calls would compete
    // with the transfer; one more transfer per contender samples the memory.
    // Within a round the contenders take turns, one transfer each, in the
    // opposite order every other turn, and a contender that has had its
    // minimum_round_seconds sits the further turns out: the fast ones,
    // which a moment's stall of the machine would otherwise decide, make
    // several transfers close in time to each other's.
    struct tally {
        std::uint64_t bytes = 0, receives = 0;
        int transfers = 0;
        double seconds = 0, cpu_seconds = 0;
        std::vector<double> rates;
    };
    for (int round = 0; round < rounds; ++round) {
        std::vector<tally> tallies(contenders.size());
        for (int turn = 0;; ++turn) {
            bool any = false;
            for (std::size_t at = 0; at < contenders.size(); ++at) {
                const std::size_t which = turn % 2 ? contenders.size() - 1 - at : at;
                tally& so_far = tallies[which];
                contender& each = contenders[which];
                if (so_far.seconds >= minimum_round_seconds || each.declined) continue;
                any = true;
                transfer_counts counts;
                const double cpu_before = process_cpu_seconds();
                LARGE_INTEGER start;
                QueryPerformanceCounter(&start);
                each.bytes = each.run(where, counts);
                const double seconds = seconds_since(start);
                if (counts.declined) {
                    each.declined = true;
                    continue;
                }
                const double rate = static_cast<double>(each.bytes) / seconds / (1024.0 * 1024.0);
                each.fastest = std::max(each.fastest, rate);
                each.fewest_bytes = std::min(each.fewest_bytes, each.bytes);
                each.most_bytes = std::max(each.most_bytes, each.bytes);
                so_far.rates.push_back(rate);
                so_far.seconds += seconds;
                so_far.cpu_seconds += process_cpu_seconds() - cpu_before;
                so_far.bytes += each.bytes;
                so_far.receives += counts.receives;
                ++so_far.transfers;
            }
            if (!any) break;
        }
        for (std::size_t at = 0; at < contenders.size(); ++at) {
            const tally& total = tallies[at];
            if (contenders[at].declined) continue;
            contenders[at].rounds.push_back({static_cast<double>(total.bytes) / total.seconds / (1024.0 * 1024.0),
                                             total.cpu_seconds / total.transfers, total.rates});
            contenders[at].receives = total.receives / static_cast<std::uint64_t>(total.transfers);
        }
    }
    for (contender& each : contenders) {
        if (each.declined) continue;
        vantle::testing::memory_sampler memory;
        transfer_counts counts;
        each.run(where, counts);
        memory.stop();
        each.peak = memory.peak_growth();
    }
    std::printf("\n%s: %s (library receive size %u; %d rounds)\n", label.c_str(), where.path.c_str(),
                static_cast<unsigned>(receive_size), rounds);
    std::printf("%-46s %8s %8s %8s %10s %10s %12s\n", "contender, read size, body", "fastest", "median", "CPU ms",
                "pages MiB", "bytes/recv", "body bytes");
    std::printf("%-46s %8s %8s %8s\n", "", "MiB/s", "MiB/s", "median");
    for (const contender& each : contenders) {
        if (each.declined) {
            std::printf("%-46s %s\n", described(each).c_str(), "   -- declined: no form for this response");
            continue;
        }
        const std::string per_receive = each.receives ? std::to_string(each.bytes / each.receives) : std::string("-");
        std::printf("%-46s %8.1f %8.1f %8.0f %10.2f %10s %12llu\n", described(each).c_str(), each.fastest, each.rate(),
                    each.cpu_seconds() * 1000, each.peak / (1024.0 * 1024.0), per_receive.c_str(),
                    static_cast<unsigned long long>(each.most_bytes));
    }
    for (const contender& each : contenders) {
        if (!each.declined && each.fewest_bytes != each.most_bytes) {
            std::printf("! %s: the transfers brought from %llu to %llu body bytes\n", described(each).c_str(),
                        static_cast<unsigned long long>(each.fewest_bytes),
                        static_cast<unsigned long long>(each.most_bytes));
        }
    }
    const contender& get = contenders[0];
    const contender& sink = contenders[1];
    std::printf(
        "pairs that do the same work: the ratio of the fastest transfers, and the median (lowest-highest)\n"
        "of the rounds' ratios of throughput, all ours / theirs, and of CPU time, theirs / ours: above 1, ours is\n"
        "the better; a rival of two read sizes at the one of the higher median throughput\n");
    std::printf("  %-46s   %-44s %7s  %-18s %-18s\n", "ours", "theirs", "fastest", "throughput", "CPU time");
    print_pair(get, best(contenders, "bare recv loop, into the body", true));
    print_pair(get, best(contenders, "bare recv loop", true, receive_size));
    print_pair(get, best(contenders, "WinHTTP", true));
    print_pair(get, best(contenders, "WinINet", true));
    print_pair(sink, best(contenders, "bare recv loop", false, receive_size));
    print_pair(sink, best(contenders, "WinHTTP", false));
    print_pair(sink, best(contenders, "WinINet", false));
    std::printf("the same loop twice, which only noise tells apart:\n");
    print_pair(*best(contenders, "bare recv loop, twin", false),
               best(contenders, "bare recv loop", false, receive_size));
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    const bool library_only = argc > at && std::string(argv[at]) == "--library-only";
    if (library_only) ++at;
    if (argc - at < 5 || (argc - at - 2) % 3 != 0) {
        std::fprintf(stderr,
                     "usage: http_throughput [--library-only] ROUNDS HOST PORT PATH LABEL [PORT PATH LABEL ...]\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[at]));
    const std::string host = argv[at + 1];
    std::printf(
        "Memory: the growth of PagefileUsage, which under Wine counts the pages that have been written,\n"
        "not memory committed (an untouched 64 MiB new[] shows about 1 MiB): what the pages written cost.\n");
    try {
        environment::guard network;
        for (int i = at + 2; i + 2 < argc; i += 3) {
            const target where{host, static_cast<unsigned short>(std::atoi(argv[i])), argv[i + 1]};
            compare(where, argv[i + 2], rounds, library_only);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
