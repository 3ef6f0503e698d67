// The demo's stand-in for the product's installer: it says that it ran, in
// "setup-ran.txt" beside itself, and ends with success.
#include <cstdio>

int main() {
    FILE* out = std::fopen("setup-ran.txt", "w");
    if (!out) return 1;
    std::fprintf(out, "setup.exe ran and ended with exit code 0\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
