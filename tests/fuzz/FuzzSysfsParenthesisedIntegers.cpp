// The "(x,y,z)" and "(x,y)" position attributes of applesmc, lis3lv02d and hdaps.

#include <cstddef>
#include <cstdint>

#include "platform/SysfsParsers.h"
#include "tests/fuzz/SysfsTupleCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumiwand::testing;
  checkTupleParser(data, size, lumiwand::sysfs::parseParenthesisedIntegers,
                   [](const auto& values) { return "(" + joined(values, ",") + ")"; });
  return 0;
}
