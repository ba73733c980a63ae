#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/PropertyList.h"

namespace lumiwand {

// What the version list says about one application.
struct VersionEntry {
  std::string version;             // the latest public release
  std::optional<std::string> url;  // its download page; without it no download is offered

  bool operator==(const VersionEntry&) const = default;
};

// The entry under bundleId in the version list. nullopt when the list holds no such entry,
// the entry is no dictionary, or its "version" is missing or no text. A "url" that is no text
// counts as no url. Every other key, at either level, is ignored.
std::optional<VersionEntry> findVersionEntry(const PlistValue& list, std::string_view bundleId);

}  // namespace lumiwand
