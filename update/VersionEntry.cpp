/*
 * Reads one application's entry from the parsed version list, checking each value's type before
 * using it.
 */
#include "update/VersionEntry.h"

namespace lumiwand {

std::optional<VersionEntry> findVersionEntry(const PlistValue& list, std::string_view bundleId) {
  const PlistValue* entry = list.find(std::string(bundleId));
  if (entry == nullptr || entry->asDict() == nullptr) return std::nullopt;

  const PlistValue* version = entry->find("version");
  if (version == nullptr || version->asString() == nullptr) return std::nullopt;

  // The texts are copied, so the entry stays valid after the list is gone.
  VersionEntry result{*version->asString(), std::nullopt};
  if (const PlistValue* url = entry->find("url"); url != nullptr && url->asString() != nullptr) {
    result.url = *url->asString();
  }
  return result;
}

}  // namespace lumiwand
