#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumiwand {

class Desktop;

// Why a download address from the version list may not be opened, or nullopt when it may.
// Only web addresses (http or https, any letter case) that the desktop accepts as URLs are
// opened: the list comes from the network, and a "file:" or "javascript:" address must never
// reach the user's desktop.
std::optional<std::string> downloadAddressRefusal(const Desktop& desktop, std::string_view url);

}  // namespace lumiwand
