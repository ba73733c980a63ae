#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"

namespace lumiwand::testing {

using TupleParser =
    std::function<std::optional<std::vector<std::int64_t>>(std::string_view, std::size_t)>;
using TupleWriter = std::function<std::string(const std::vector<std::int64_t>&)>;

// Drivers publish two or three values; a few more counts cover the edges of the count check.
inline constexpr std::size_t kMaxFuzzedCount = 4;

// The shared properties of the two tuple parsers: an accepted tuple has exactly the count
// asked for and no other count accepts the same text, the whitespace around an attribute
// changes nothing, and the tuple reads back from the form the driver would print.
inline void checkTupleParser(const std::uint8_t* data, std::size_t size, const TupleParser& parse,
                             const TupleWriter& write) {
  FuzzedDataProvider input(data, size);
  const auto count = input.ConsumeIntegralInRange<std::size_t>(0, kMaxFuzzedCount);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const auto values = parse(text, count);
  require(parse(padded(text), count) == values, "surrounding whitespace changes nothing");
  if (!values) return;
  require(values->size() == count, "an accepted tuple has the count asked for");
  for (std::size_t other = 0; other <= kMaxFuzzedCount; ++other) {
    if (other != count) require(!parse(text, other), "no other count accepts the same text");
  }
  require(parse(write(*values), count) == values, "the tuple reads back from its printed form");
}

inline std::string joined(const std::vector<std::int64_t>& values, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace lumiwand::testing
