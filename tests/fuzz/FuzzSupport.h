#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lumiwand::testing {

// The fuzzer's bytes as the text a parser receives.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken property must end the run the way a crash does, so that libFuzzer keeps the input
// and reports it; the message names which property broke.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// The same text with the whitespace a sysfs attribute may carry around its value.
inline std::string padded(std::string_view text) { return " \t" + std::string(text) + "\n"; }

}  // namespace lumiwand::testing
