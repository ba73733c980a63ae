// One integer attribute (offsets, calibration). An accepted value reads back from its own
// decimal form, reads the same with the whitespace an attribute carries, and reads as the same
// number through the decimal parser.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SysfsParsers.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumiwand::sysfs;
  using lumiwand::testing::require;
  const std::string_view text = lumiwand::testing::asText(data, size);
  const auto value = parseInteger(text);
  require(parseInteger(lumiwand::testing::padded(text)) == value,
          "surrounding whitespace changes nothing");
  if (!value) return 0;
  require(parseInteger(std::to_string(*value)) == value, "the value reads back from its digits");
  const auto asDecimal = parseDecimal(text);
  require(asDecimal.has_value() && *asDecimal == static_cast<double>(*value),
          "an integer is also the same decimal");
  return 0;
}
