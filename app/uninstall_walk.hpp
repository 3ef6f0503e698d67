#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "registry/key.hpp"

// Where an uninstall entry lives: the registry view it was found in and its
// subkey name below the uninstall list.
struct entry_location {
    vantle::registry2::view view = vantle::registry2::view::standard;
    std::wstring subkey;
};

// One conflicting product as the walk found it.
struct found_product {
    // What the list shows and the rules judge: the stored name up to its first
    // zero unit, in the ANSI code page, with the system's replacement for the
    // characters that the code page lacks.
    std::string display_name;
    // The uninstall command exactly as stored (environment references
    // expanded), whatever its characters.
    std::wstring command;
    entry_location location;
};

// How often the walk lists a view's uninstall list while uninstallers keep
// adding or deleting entries under it, before it gives that listing up as
// unsettled.
constexpr unsigned uninstall_listing_attempts = 5;

// The views of the uninstall list, in the order the walk visits them: the
// standard one (the 32-bit view on 64-bit Windows), then, when the program
// runs under WOW64, the 64-bit view. A product registered in both is
// reported twice, the 64-bit entry last.
std::vector<vantle::registry2::view> uninstall_list_views();

// Walks the machine's uninstall list, the subkeys of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall" in every view, each
// view in ascending subkey-name order, and calls `found` for every entry that
// can be uninstalled, is visible and names a conflicting product. Values are
// read only after their names were listed, and only when a decision needs
// them. An entry that cannot be read (a value of the wrong type or size, an
// expansion that fails, a key deleted while it is read) is skipped.
//
// Each view's list is walked on its own. A view whose list does not exist
// has no entries, as long as another view's list exists; when none exists,
// `failed` is called once with the standard view's failure to open it. A
// list that exists but cannot be opened or listed is passed to `failed` and
// the walk goes on with the next view. True when the walk is complete: no
// such failure, and no listing stayed unsettled for
// `uninstall_listing_attempts` listings. Raises what `found` and `failed`
// raise: what `found` raises ends the walk, and is never taken for an
// entry's or a list's failure.
bool walk_uninstall_list(const std::function<void(const found_product& product)>& found,
                         const std::function<void(const std::exception& failure)>& failed);

// Whether the entry at `location` is still in the uninstall list. Raises the
// registry's key_error when the system cannot tell.
bool uninstall_entry_exists(const entry_location& location);
