#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace lumiwand {

// A property-list value in standard types. Dates keep their ISO 8601 text; data holds the
// decoded bytes. Nothing in the logic needs more than this, so no calendar type is dragged in.
struct PlistValue;
using PlistDict = std::map<std::string, PlistValue>;
using PlistArray = std::vector<PlistValue>;
using PlistData = std::vector<std::uint8_t>;
struct PlistDate {
  std::string iso8601;
  bool operator==(const PlistDate&) const = default;
};

struct PlistValue {
  std::variant<std::string, std::int64_t, double, bool, PlistDate, PlistData, PlistArray, PlistDict>
      value;

  bool operator==(const PlistValue&) const = default;

  // The value under key when this is a dictionary, else nullptr.
  const PlistValue* find(const std::string& key) const {
    const auto* dict = std::get_if<PlistDict>(&value);
    if (dict == nullptr) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
  }
  const std::string* asString() const { return std::get_if<std::string>(&value); }
  const PlistDict* asDict() const { return std::get_if<PlistDict>(&value); }
};

}  // namespace lumiwand
