#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Parsers for the text that kernel drivers publish in sysfs (accelerometers, LEDs). They are pure
// functions over untrusted text: anything that is not exactly the expected shape answers nullopt.
// Surrounding whitespace (the trailing newline of every attribute) is allowed.
namespace lumiwand::sysfs {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// One whole decimal integer, e.g. "-512". Values beyond 64 bits are rejected.
std::optional<std::int64_t> parseInteger(std::string_view text);

// One finite decimal number, e.g. "0.009576806" or "-3"; no exponents, no inf or nan.
std::optional<double> parseDecimal(std::string_view text);

// Whitespace-separated integers, exactly count of them: ams publishes "x y z".
std::optional<std::vector<std::int64_t>> parseSpacedIntegers(std::string_view text,
                                                             std::size_t count);

// A parenthesised, comma-separated tuple of exactly count integers: "(x,y,z)" or "(x,y)".
std::optional<std::vector<std::int64_t>> parseParenthesisedIntegers(std::string_view text,
                                                                    std::size_t count);

// An IIO mount matrix: three rows separated by ';', three decimals per row separated by ','.
std::optional<Matrix3> parseMountMatrix(std::string_view text);

}  // namespace lumiwand::sysfs
