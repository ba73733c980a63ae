#pragma once

#include <string>
#include <string_view>

namespace lumiwand {

// The version service's address for one check: the base address (ending in its "current="
// query) followed by the own version, percent-escaped so that no version text can add a query
// key or break the address.
std::string queryAddress(std::string_view base, std::string_view version);

}  // namespace lumiwand
