// http_throughput [--library-only] ROUNDS HOST PORT PATH LABEL [PORT PATH LABEL ...]:
// times one body per target fetched over loopback by the library's HTTP
// client and by its rivals, each reading at 8 KiB and at the library's
// receive size and either keeping the body or dropping it, in interleaved
// rounds. Prints the median throughput and the peak growth of the pages
// written, then the ratios of the pairs that do the same work. With
// --library-only, only the library and the bare loops of its receive size.
#include <winsock2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "internet/environment/guard.hpp"
#include "internet/http/exchange.hpp"
#include "internet/transport/tcp/base.hpp"
#include "system_clients.hpp"
#include "testing/memory_sampler.hpp"

namespace {

using namespace vantle::internet;
using transport::tcp::receive_size;

// A transfer returns the bytes it received.
using transfer = std::function<std::uint64_t(const target&)>;

std::uint64_t library_get(const target& where) { return http::get(http::request(where.url())).body.size(); }

class counting_sink : public http::body_sink {
public:
    void write(const char*, std::size_t count) override { bytes += count; }
    std::uint64_t bytes = 0;
};

std::uint64_t library_sink(const target& where) {
    counting_sink sink;
    http::monitor_type plain;
    http::get(http::request(where.url()), plain, sink);
    return sink.bytes;
}

// The number after "Content-Length:" in a response head, 0 without one.
std::size_t length_in(const std::string& head) {
    std::string lowered = head.substr(0, head.find("\r\n\r\n"));
    for (char& byte : lowered) byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
    const std::string::size_type at = lowered.find("\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(lowered.c_str() + at + 16, nullptr, 10);
}

// The request by hand, then recv() of `how.size` bytes into one buffer until
// the close; the count includes the response head and any chunk framing.
// Keeping, every piece is appended to one string, reserved for the length
// that the head announces: what keeping a body in a string costs at least.
transfer bare_recv(reading how) {
    return [how](const target& where) -> std::uint64_t {
        const SOCKET connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(where.port);
        address.sin_addr.s_addr = inet_addr(where.host.c_str());
        if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            closesocket(connection);
            return 0;
        }
        const std::string head = "GET " + where.path + " HTTP/1.1\r\nConnection: close\r\nHost: " + where.host + ":" +
                                 std::to_string(where.port) + "\r\n\r\n";
        send(connection, head.data(), static_cast<int>(head.size()), 0);
        std::vector<char> buffer(how.size);
        std::string body;
        std::uint64_t total = 0;
        for (int count; (count = recv(connection, buffer.data(), static_cast<int>(buffer.size()), 0)) > 0;) {
            if (how.keep) {
                // Room for the head as well, which the first piece holds.
                if (total == 0) {
                    body.reserve(length_in(std::string(buffer.data(), static_cast<std::size_t>(count))) +
                                 static_cast<std::size_t>(count));
                }
                body.append(buffer.data(), static_cast<std::size_t>(count));
            }
            total += static_cast<std::uint64_t>(count);
        }
        closesocket(connection);
        return total;
    };
}

struct contender {
    contender(std::string label, std::size_t read_size, bool keep, transfer how)
        : name(std::move(label)), read(read_size), keeps(keep), run(std::move(how)) {}
    std::string name;
    std::size_t read;  // bytes per read
    bool keeps;
    transfer run;
    std::vector<double> rates;  // MiB/s, one per round
    std::size_t peak = 0;       // bytes, in the sampled round
    std::uint64_t bytes = 0;
    double rate() const {
        std::vector<double> sorted = rates;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

std::vector<contender> contenders_for(bool library_only) {
    std::vector<contender> all = {
        {"library get", receive_size, true, library_get},
        {"library get, body to a sink", receive_size, false, library_sink},
    };
    std::vector<std::size_t> sizes = {receive_size};
    if (!library_only && receive_size != 8192) sizes.insert(sizes.begin(), 8192);
    for (const std::size_t size : sizes) {
        for (const bool keep : {true, false}) {
            all.push_back({"bare recv loop", size, keep, bare_recv({size, keep})});
            if (library_only) continue;
            all.push_back({"WinHTTP", size, keep, [size, keep](const target& where) {
                               return winhttp_get(where, {size, keep});
                           }});
            all.push_back({"WinINet", size, keep, [size, keep](const target& where) {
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

std::string described(const contender& each) {
    return each.name + ", " + std::to_string(each.read / 1024) + " KiB, " + (each.keeps ? "kept" : "dropped");
}

// The fastest of the contenders called `name` (any name when empty) that
// keep or drop as asked, optionally at one read size only.
const contender* best(const std::vector<contender>& all, const std::vector<std::string>& names, bool keeps,
                      std::size_t read = 0) {
    const contender* found = nullptr;
    for (const contender& each : all) {
        if (each.keeps != keeps || (read && each.read != read)) continue;
        if (std::find(names.begin(), names.end(), each.name) == names.end()) continue;
        if (!found || each.rate() > found->rate()) found = &each;
    }
    return found;
}

void print_pair(const contender& ours, const contender* theirs) {
    if (!theirs) return;
    std::printf("  %-32s / %-36s %6.2f\n", described(ours).c_str(), described(*theirs).c_str(),
                ours.rate() / theirs->rate());
}

void compare(const target& where, const std::string& label, int rounds, bool library_only) {
    std::vector<contender> contenders = contenders_for(library_only);
    // Timed rounds run without the memory sampler, whose calls would compete
    // with the transfer; one more round per contender samples the memory.
    for (int round = 0; round < rounds; ++round) {
        for (contender& each : contenders) {
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            each.bytes = each.run(where);
            each.rates.push_back(each.bytes / seconds_since(start) / (1024.0 * 1024.0));
        }
    }
    for (contender& each : contenders) {
        vantle::testing::memory_sampler memory;
        each.run(where);
        memory.stop();
        each.peak = memory.peak_growth();
    }
    std::printf("\n%s: %s (library receive size %u; medians of %d rounds)\n", label.c_str(), where.path.c_str(),
                static_cast<unsigned>(receive_size), rounds);
    std::printf("%-40s %10s %14s %12s\n", "contender, read size, body", "MiB/s", "pages MiB", "bytes");
    for (const contender& each : contenders) {
        std::printf("%-40s %10.1f %14.2f %12llu\n", described(each).c_str(), each.rate(),
                    each.peak / (1024.0 * 1024.0), static_cast<unsigned long long>(each.bytes));
    }
    const contender& get = contenders[0];
    const contender& sink = contenders[1];
    std::printf("ratios of throughput, same work:\n");
    print_pair(get, best(contenders, {"bare recv loop"}, true, receive_size));
    print_pair(get, best(contenders, {"WinHTTP"}, true));
    print_pair(get, best(contenders, {"WinINet"}, true));
    print_pair(sink, best(contenders, {"bare recv loop"}, false, receive_size));
    print_pair(sink, best(contenders, {"WinHTTP"}, false));
    print_pair(sink, best(contenders, {"WinINet"}, false));
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    const bool library_only = argc > at && std::string(argv[at]) == "--library-only";
    if (library_only) ++at;
    if (argc - at < 5 || (argc - at - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: http_throughput [--library-only] ROUNDS HOST PORT PATH LABEL [PORT PATH LABEL ...]\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[at]));
    const std::string host = argv[at + 1];
    std::printf("Memory: the growth of PagefileUsage, which under Wine counts the pages that have been written,\n"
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
