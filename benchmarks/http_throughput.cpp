// http_throughput HOST PORT CONTENT_LENGTH_PATH CHUNKED_PATH BODY_SIZE [ROUNDS]: times
// one body fetched over loopback by the library's HTTP client and by its
// rivals, in interleaved rounds, and prints the median throughput, its ratio
// to bare Winsock receive loops, and the peak growth of committed memory.
#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internet/environment/guard.hpp"
#include "internet/http/exchange.hpp"
#include "internet/transport/tcp/base.hpp"
#include "system_clients.hpp"
#include "testing/memory_sampler.hpp"

namespace {

using namespace vantle::internet;

// A transfer returns the bytes it received.
using transfer = std::function<std::uint64_t(const target&)>;

std::uint64_t library_get(const target& where) { return http::get(http::request(where.url())).body.size(); }

class counting_sink : public http::body_sink {
public:
    void write(const char*, std::size_t count) override { bytes += count; }
    std::uint64_t bytes = 0;
};

std::uint64_t library_stream(const target& where) {
    counting_sink sink;
    http::monitor_type plain;
    http::get(http::request(where.url()), plain, sink);
    return sink.bytes;
}

// The request by hand, then recv() of `size` bytes until the close; the
// count includes the response head and any chunk framing. With `keep`, the
// bytes go one after the other into one block made beforehand for `keep`
// bytes: the least that storing a body costs.
transfer bare_recv(int size, std::size_t keep = 0) {
    return [size, keep](const target& where) -> std::uint64_t {
        const SOCKET connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(where.port);
        address.sin_addr.s_addr = inet_addr(where.host.c_str());
        if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            closesocket(connection);
            return 0;
        }
        const std::string head = "GET " + where.path + " HTTP/1.1\r\nConnection: close\r\nHost: " + where.host + "\r\n\r\n";
        send(connection, head.data(), static_cast<int>(head.size()), 0);
        std::vector<char> buffer(static_cast<std::size_t>(size));
        std::unique_ptr<char[]> kept(keep ? new char[keep] : nullptr);
        std::uint64_t total = 0;
        for (int count; (count = recv(connection, kept && total + size <= keep ? kept.get() + total : buffer.data(),
                                      size, 0)) > 0;) {
            total += static_cast<std::uint64_t>(count);
        }
        closesocket(connection);
        return total;
    };
}

struct contender {
    contender(std::string label, transfer how) : name(std::move(label)), run(std::move(how)) {}
    std::string name;
    transfer run;
    std::vector<double> rates;  // MiB/s, one per round
    std::size_t peak = 0;       // bytes, in the sampled round
    std::uint64_t bytes = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds_since(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void compare(const target& where, const char* framing, int rounds, std::size_t body_size) {
    const int receive_size = static_cast<int>(transport::tcp::receive_size);
    // Room for the head and the framing besides the body.
    const std::size_t room = body_size + body_size / 64 + 65536 + static_cast<std::size_t>(receive_size);
    std::vector<contender> contenders = {
        {"library get", library_get},
        {"library get, body to a sink", library_stream},
        {"bare recv(8192) loop", bare_recv(8192)},
        {"bare recv(65536) loop", bare_recv(65536)},
        {"bare recv(" + std::to_string(receive_size) + ") loop, body kept", bare_recv(receive_size, room)},
        {"WinHTTP, WinHttpReadData 64 KiB", winhttp_get},
        {"WinINet, InternetReadFile 64 KiB", wininet_get},
    };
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
    const double bare_8k = median(contenders[2].rates);
    const double bare_64k = median(contenders[3].rates);
    std::printf("\n%s, %s (receive size %u; medians of %d rounds)\n", where.path.c_str(), framing,
                static_cast<unsigned>(transport::tcp::receive_size), rounds);
    std::printf("%-40s %10s %10s %10s %12s %12s\n", "contender", "MiB/s", "/recv 8K", "/recv 64K", "peak MiB", "bytes");
    for (const contender& each : contenders) {
        const double rate = median(each.rates);
        std::printf("%-40s %10.1f %10.2f %10.2f %12.2f %12llu\n", each.name.c_str(), rate, rate / bare_8k,
                    rate / bare_64k, each.peak / (1024.0 * 1024.0), static_cast<unsigned long long>(each.bytes));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: http_throughput HOST PORT CONTENT_LENGTH_PATH CHUNKED_PATH BODY_SIZE [ROUNDS]\n");
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::atoi(argv[2]));
    const auto body_size = static_cast<std::size_t>(std::strtoul(argv[5], nullptr, 10));
    const int rounds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 5;
    try {
        environment::guard network;
        compare({argv[1], port, argv[3]}, "Content-Length", rounds, body_size);
        compare({argv[1], port, argv[4]}, "chunked", rounds, body_size);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
