// One decimal attribute (IIO scales). An accepted value is finite, reads the same with the
// whitespace an attribute carries, and reads back from its shortest fixed-point form.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SysfsParsers.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumiwand::sysfs;
  using lumiwand::testing::require;
  const std::string_view text = lumiwand::testing::asText(data, size);
  const auto value = parseDecimal(text);
  require(parseDecimal(lumiwand::testing::padded(text)) == value,
          "surrounding whitespace changes nothing");
  if (!value) return 0;
  require(std::isfinite(*value), "an accepted decimal is finite");
  // Fixed notation of the largest double needs a little over 300 digits.
  std::array<char, 1024> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value, std::chars_format::fixed);
  require(written.ec == std::errc{}, "the value can be written in fixed notation");
  require(parseDecimal(std::string_view(buffer.data(), written.ptr - buffer.data())) == value,
          "the value reads back from its fixed notation");
  return 0;
}
