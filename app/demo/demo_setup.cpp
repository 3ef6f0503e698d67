// The demo's stand-in for the product's installer: it shows its own window,
// as an installer would, and once that is closed says that it ran, in
// "setup-ran.txt" beside itself, and ends with success.
#include <cstdio>

#include <windows.h>

int main() {
    MessageBoxW(nullptr,
                L"Orvanta Security is being installed on this computer.\n\n"
                L"(This is the demo's stand-in for the product's installer.)",
                L"Orvanta Setup", MB_OK | MB_ICONINFORMATION);
    FILE* out = std::fopen("setup-ran.txt", "w");
    if (!out) return 1;
    std::fprintf(out, "setup.exe ran and ended with exit code 0\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
