// The product table's verdicts and an uninstall entry's decisions on fuzzed
// input. A display name's verdict is the table's, as this target states it
// (rule_table below), does not change with the letter case of its ASCII
// letters, and a name that conflicts still conflicts with more text after
// it. An entry's command and its hiding follow their rules and read only
// the values they need.
//
// Input: a byte of which values the entry lists (bit i for the i-th of
// value_names), the values (a string: a length byte and that many bytes,
// each widened; a number: four bytes), then a byte: below 128, the position
// at which the display name, the rest of the input, is cut in two; from 128
// on, the target writes the name from the rest (written_name below) and
// cuts it at the byte's low seven bits.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "check.hpp"
#include "product_rules.hpp"

namespace {

// The values the rules read, and names that differ from them in case only.
const wchar_t* const value_names[] = {L"UninstallString", L"QuietUninstallString",
                                      L"SystemComponent", L"NoModify",
                                      L"NoRemove",        L"uninstallstring",
                                      L"NOREMOVE",        L"SystemComponent "};
bool is_number_value(const std::wstring& name) {
    return name != L"UninstallString" && name != L"QuietUninstallString" && name != L"uninstallstring";
}

class fuzzed_entry : public uninstall_entry {
public:
    std::map<std::wstring, std::wstring> strings;
    std::map<std::wstring, std::uint32_t> numbers;
    mutable std::vector<std::wstring> reads;

    bool has_value(const std::wstring& name) const override {
        return strings.count(name) != 0 || numbers.count(name) != 0;
    }
    std::wstring string_value(const std::wstring& name) const override {
        reads.push_back(name);
        FUZZ_CHECK(strings.count(name) != 0, "read a string that is not listed");
        return strings.at(name);
    }
    std::uint32_t number_value(const std::wstring& name) const override {
        reads.push_back(name);
        FUZZ_CHECK(numbers.count(name) != 0, "read a number that is not listed");
        return numbers.at(name);
    }

    bool listed(const wchar_t* name) const { return has_value(name); }
    bool set(const wchar_t* name) const { return numbers.count(name) != 0 && numbers.at(name) != 0; }
};

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string joined(const std::vector<std::wstring>& names) {
    std::string text;
    for (const std::wstring& name : names) text += (text.empty() ? "" : ", ") + narrow(name);
    return "[" + text + "]";
}

void check_command(const fuzzed_entry& entry) {
    entry.reads.clear();
    const std::wstring command = uninstall_command(entry);
    const bool plain = entry.listed(L"UninstallString");
    const bool quiet = entry.listed(L"QuietUninstallString");
    const std::wstring expected = quiet   ? entry.strings.at(L"QuietUninstallString")
                                  : plain ? entry.strings.at(L"UninstallString")
                                          : L"";
    FUZZ_CHECK(command == expected, "the command " + fuzz::shown(narrow(command)));
    // The plain command first, then the quiet one, each at most once, and
    // whichever the answer is read.
    std::vector<std::wstring> allowed;
    if (plain) allowed.push_back(L"UninstallString");
    if (quiet) allowed.push_back(L"QuietUninstallString");
    const bool in_order = entry.reads == allowed || (quiet && entry.reads == std::vector<std::wstring>{allowed.back()});
    FUZZ_CHECK(in_order, "read " + joined(entry.reads));
}

void check_hidden(const fuzzed_entry& entry) {
    entry.reads.clear();
    const bool hidden = is_hidden_entry(entry);
    const bool system_component = entry.listed(L"SystemComponent") && entry.set(L"SystemComponent");
    const bool both_flags = entry.listed(L"NoModify") && entry.listed(L"NoRemove") && entry.set(L"NoModify") &&
                            entry.set(L"NoRemove");
    FUZZ_CHECK(hidden == (system_component || both_flags), hidden ? "hidden" : "shown");
    // Each value only while the answer still depends on it.
    std::vector<std::wstring> needed;
    if (entry.listed(L"SystemComponent")) needed.push_back(L"SystemComponent");
    if (!system_component && entry.listed(L"NoModify") && entry.listed(L"NoRemove")) {
        needed.push_back(L"NoModify");
        if (entry.set(L"NoModify")) needed.push_back(L"NoRemove");
    }
    FUZZ_CHECK(entry.reads == needed, "read " + joined(entry.reads) + ", not " + joined(needed));
}

// The table of conflicting products: a name (ASCII letters lowered) that
// begins with one of a rule's publisher prefixes and holds one of its
// product words anywhere, or with no words the prefix alone, conflicts.
struct rule {
    std::vector<std::string> prefixes;
    std::vector<std::string> words;
};
const rule rule_table[] = {
    {{"norton", "symantec"}, {"antivirus", "av", "internet security", "personal firewall"}},
    {{"grisoft", "avg"}, {"antivirus", "av", "firewall", "edition", "professional"}},
    {{"panda"}, {"titanium", "platinum", "truprevent"}},
    {{"mcafee"}, {"security", "internet", "virus"}},
    {{"trend"}, {"pc-cillin", "internet", "virus", "security"}},
    {{"kaspersky"}, {"internet", "virus"}},
    {{"avast"}, {"virus"}},
    {{"sophos"}, {}},
    {{"f-secure"}, {}},
    {{"nod32"}, {}},
};

bool conflicts_by_the_table(const std::string& name) {
    std::string lowered = name;
    for (char& byte : lowered) {
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
    }
    for (const rule& each : rule_table) {
        bool prefixed = false;
        for (const std::string& prefix : each.prefixes) prefixed = prefixed || lowered.rfind(prefix, 0) == 0;
        bool worded = each.words.empty();
        for (const std::string& word : each.words) worded = worded || lowered.find(word) != std::string::npos;
        if (prefixed && worded) return true;
    }
    return false;
}

// A name of up to eight pieces (a count byte, then a byte each): bits 0-1
// choose a publisher prefix, a product word, one of them a letter short or
// with a letter changed, or a separator; bits 2-6 which one; bit 7 spells
// it in capitals.
std::string written_name(fuzz::input_bytes& input) {
    std::vector<std::string> prefixes, words;
    for (const rule& each : rule_table) {
        prefixes.insert(prefixes.end(), each.prefixes.begin(), each.prefixes.end());
        words.insert(words.end(), each.words.begin(), each.words.end());
    }
    static const char* const separators[] = {" ", "-", "", "!", "x", "\xC4", "2007", "_"};
    std::string name;
    for (unsigned count = input.byte() % 9; count > 0; --count) {
        const std::uint8_t piece = input.byte();
        const unsigned which = piece >> 2 & 31;
        std::string text;
        switch (piece & 3) {
        case 0: text = prefixes[which % prefixes.size()]; break;
        case 1: text = words[which % words.size()]; break;
        case 2:
            text = which & 1 ? prefixes[(which >> 1) % prefixes.size()] : words[(which >> 1) % words.size()];
            if (which & 2) {
                text.pop_back();
            } else {
                text[text.size() / 2] = static_cast<char>(text[text.size() / 2] ^ 1);
            }
            break;
        default: text = separators[which & 7]; break;
        }
        if (piece & 128) {
            for (char& byte : text) {
                if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - ('a' - 'A'));
            }
        }
        name += text;
    }
    return name;
}

std::string with_case(const std::string& name, char (*change)(char)) {
    std::string changed = name;
    for (char& byte : changed) byte = change(byte);
    return changed;
}
char upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }
char lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }
char swapped(char byte) { return byte >= 'a' && byte <= 'z' ? upper(byte) : lower(byte); }

void check_verdicts(const std::string& name, std::size_t cut) {
    const bool verdict = is_conflicting_product(name);
    FUZZ_CHECK(verdict == conflicts_by_the_table(name),
               fuzz::shown(name) + (verdict ? " conflicts" : " does not conflict") + ", by the table otherwise");
    for (auto change : {upper, lower, swapped}) {
        const std::string changed = with_case(name, change);
        FUZZ_CHECK(is_conflicting_product(changed) == verdict, fuzz::shown(name) + " and " + fuzz::shown(changed));
    }
    const std::string start = name.substr(0, cut);
    FUZZ_CHECK(!is_conflicting_product(start) || verdict,
               fuzz::shown(start) + " conflicts, " + fuzz::shown(name) + " does not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    fuzzed_entry entry;
    const std::uint8_t listed = input.byte();
    for (std::size_t at = 0; at < sizeof value_names / sizeof value_names[0]; ++at) {
        if (!(listed & (1u << at))) continue;
        const std::wstring name = value_names[at];
        if (is_number_value(name)) {
            entry.numbers[name] = static_cast<std::uint32_t>(input.number(4));
        } else {
            const std::string bytes = input.take(input.byte());
            entry.strings[name] = std::wstring(bytes.begin(), bytes.end());
        }
    }
    check_command(entry);
    check_hidden(entry);

    const std::uint8_t cut = input.byte();
    check_verdicts(cut & 128 ? written_name(input) : input.rest(), cut & 127);
    return 0;
}
