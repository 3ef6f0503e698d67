#pragma once

#include <functional>
#include <string>

// Walks the machine's uninstall list, the subkeys of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall", in ascending name order,
// and calls `found` with the display name and the uninstall command of every entry that
// can be uninstalled, is visible and names a conflicting product. Values are
// read only after their names were listed, and only when a decision needs
// them. Any failure ends the walk with the library's exception; products
// reported before it stay reported.
void walk_uninstall_list(const std::function<void(const std::string& display_name,
                                                  const std::string& command)>& found);
