// Stands in for the product's installer in the end-to-end tests. Copied into
// a test folder as setup.exe, it writes "setup-ran.txt" there (its argument
// count, then what "uninstall-log.txt" held at that moment) and ends with the
// code that "exit-code.txt" holds (0 when there is none).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char**) {
    std::ifstream log("uninstall-log.txt");
    std::stringstream seen;
    seen << log.rdbuf();
    if (FILE* out = std::fopen("setup-ran.txt", "w")) {
        std::fprintf(out, "arguments %d\n%s", argc - 1, seen.str().c_str());
        std::fclose(out);
    }
    int code = 0;
    std::ifstream("exit-code.txt") >> code;
    return code;
}
