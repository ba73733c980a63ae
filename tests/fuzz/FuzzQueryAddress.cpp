// The own version goes into the version service's address. Whatever its text, the address is
// the base as configured followed only by unreserved characters and %XX escapes, which decode
// back to the version: no text can add a query key or break the address.

#include <cstddef>
#include <cstdint>
#include <string>

#include "BuildInfo.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PercentEscapeCheck.h"
#include "update/QueryAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumiwand::testing::require;
  const std::string_view version = lumiwand::testing::asText(data, size);
  const std::string_view base = lumiwand::build::kVersionUrl;
  const std::string address = lumiwand::queryAddress(base, version);
  require(address.starts_with(base), "the address starts with the base as configured");
  const auto decoded =
      lumiwand::testing::decodeEscapedComponent(std::string_view(address).substr(base.size()));
  require(decoded.has_value(), "the version part holds only unreserved characters and %XX");
  require(*decoded == version, "the version part decodes back to the version");
  return 0;
}
