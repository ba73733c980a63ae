// The ams driver's "x y z" attribute, read through the spaced-integers parser.

#include <cstddef>
#include <cstdint>

#include "SysfsTupleCheck.h"
#include "platform/SysfsParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumiwand::testing;
  checkTupleParser(data, size, lumiwand::sysfs::parseSpacedIntegers,
                   [](const auto& values) { return joined(values, " "); });
  return 0;
}
