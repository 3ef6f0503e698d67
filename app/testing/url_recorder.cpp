// Registered as the prefix's "open" handler for http addresses by the tests:
//   url_recorder LOG URL    appends URL to LOG
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) return 100;
    FILE* out = std::fopen(argv[1], "a");
    if (!out) return 1;
    std::fprintf(out, "%s\n", argv[2]);
    return std::fclose(out) == 0 ? 0 : 1;
}
