// hold_file PATH SECONDS: a program that keeps a file open, for the
// downloader's test. Opens PATH for reading without sharing it, prints
// "held" and keeps it open for SECONDS (at most 60), then ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_file PATH SECONDS\n");
        return 2;
    }
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    const long seconds = std::strtol(argv[2], nullptr, 10);
    Sleep(static_cast<DWORD>(seconds < 0 ? 0 : seconds > 60 ? 60 : seconds) * 1000);
    CloseHandle(file);
    return 0;
}
