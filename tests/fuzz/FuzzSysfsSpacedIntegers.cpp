// The ams driver's "x y z" attribute, read through the spaced-integers parser.

#include <cstddef>
#include <cstdint>

#include "platform/SysfsParsers.h"
#include "tests/fuzz/SysfsTupleCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumiwand::testing;
  checkTupleParser(data, size, lumiwand::sysfs::parseSpacedIntegers,
                   [](const auto& values) { return joined(values, " "); });
  return 0;
}
