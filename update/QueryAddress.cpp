/*
 * Joins base and version by plain appending; only the version is escaped.
 */
#include "update/QueryAddress.h"

#include "platform/Text.h"

namespace lumiwand {

std::string queryAddress(std::string_view base, std::string_view version) {
  std::string address(base);
  address += percentEscape(version);
  return address;
}

}  // namespace lumiwand
