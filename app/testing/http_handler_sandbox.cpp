#include "http_handler_sandbox.hpp"

#include <fstream>
#include <sstream>

#include <windows.h>

namespace {

const char* const command_key = "http\\shell\\open\\command";

}  // namespace

http_handler_sandbox::http_handler_sandbox(const std::string& recorder, const std::string& log) : log_(log) {
    DeleteFileA(log_.c_str());
    char previous[2048];
    LONG size = sizeof previous;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, command_key, previous, &size) == ERROR_SUCCESS) {
        previous_ = previous;
        had_previous_ = true;
    }
    const std::string command = "\"" + recorder + "\" \"" + log_ + "\" \"%1\"";
    RegSetValueA(HKEY_CLASSES_ROOT, command_key, REG_SZ, command.c_str(), static_cast<DWORD>(command.size()));
}

http_handler_sandbox::~http_handler_sandbox() {
    if (had_previous_) {
        RegSetValueA(HKEY_CLASSES_ROOT, command_key, REG_SZ, previous_.c_str(), static_cast<DWORD>(previous_.size()));
    } else {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, command_key);
    }
    DeleteFileA(log_.c_str());
}

std::string http_handler_sandbox::opened() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
