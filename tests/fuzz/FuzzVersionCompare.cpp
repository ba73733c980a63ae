// Version texts come from the version service. Whatever they hold, the comparison must be an
// order: it answers -1, 0 or 1, every text equals itself, swapping the texts flips the answer,
// it is transitive, and it ignores letter case and leading zeros as it promises.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "update/VersionCompare.h"

namespace {

using lumiwand::compareVersions;
using lumiwand::testing::require;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The same text with one more leading zero on every run of digits.
std::string zeroPadded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isDigit(text[i]) && (i == 0 || !isDigit(text[i - 1]))) out += '0';
    out += text[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string a = input.ConsumeRandomLengthString();
  const std::string b = input.ConsumeRandomLengthString();
  const std::string c = input.ConsumeRemainingBytesAsString();

  const int ab = compareVersions(a, b);
  const int bc = compareVersions(b, c);
  const int ac = compareVersions(a, c);
  require(ab >= -1 && ab <= 1, "the answer is -1, 0 or 1");
  require(compareVersions(a, a) == 0, "a version equals itself");
  require(compareVersions(b, a) == -ab, "swapping the versions flips the answer");
  if (ab <= 0 && bc <= 0) require(ac <= 0, "not newer than a version not newer than c");
  if (ab >= 0 && bc >= 0) require(ac >= 0, "not older than a version not older than c");
  if (ab == 0 && bc == 0) require(ac == 0, "equal to a version equal to c");
  require(compareVersions(upperCased(a), b) == ab, "letter case makes no difference");
  require(compareVersions(zeroPadded(a), b) == ab, "leading zeros make no difference");
  return 0;
}
