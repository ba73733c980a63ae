// An IIO mount matrix. An accepted matrix holds only finite numbers, reads the same with the
// whitespace an attribute carries, and reads back from the form the kernel prints.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SysfsParsers.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string fixed(double value) {
  std::array<char, 1024> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), written.ptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumiwand::sysfs;
  using lumiwand::testing::require;
  const std::string_view text = lumiwand::testing::asText(data, size);
  const auto matrix = parseMountMatrix(text);
  require(parseMountMatrix(lumiwand::testing::padded(text)) == matrix,
          "surrounding whitespace changes nothing");
  if (!matrix) return 0;
  std::string printed;
  for (const auto& row : *matrix) {
    if (!printed.empty()) printed += ";";
    for (std::size_t c = 0; c < row.size(); ++c) {
      require(std::isfinite(row[c]), "every entry is finite");
      if (c > 0) printed += ",";
      printed += fixed(row[c]);
    }
  }
  require(parseMountMatrix(printed) == matrix, "the matrix reads back from its printed form");
  return 0;
}
