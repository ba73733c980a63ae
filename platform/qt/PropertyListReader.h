#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/PropertyList.h"

namespace lumiwand::qt {

// A version list is a few hundred bytes; anything near this size is not one of ours.
inline constexpr std::size_t kMaxPropertyListBytes = std::size_t{64} * 1024;
// Deep enough for any real list, shallow enough that recursion can never exhaust the stack.
inline constexpr int kMaxPropertyListDepth = 64;

// Reads an XML property list whose root is a dictionary. A binary list, malformed XML, an
// external entity, nesting deeper than kMaxPropertyListDepth, a root of another type, and empty
// or oversized input all answer nullopt.
std::optional<PlistValue> parsePropertyList(std::string_view bytes);

}  // namespace lumiwand::qt
