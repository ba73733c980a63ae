/*
 * Judges a download address in two steps: the text before the first colon must be a web scheme,
 * then the desktop must accept the whole address as a URL. The first step that fails returns a
 * sentence for the log that names the address.
 */
#include "update/DownloadAddress.h"

#include <algorithm>
#include <array>

#include "platform/Desktop.h"

namespace lumiwand {
namespace {

constexpr std::array<std::string_view, 2> kWebSchemes = {"http", "https"};

bool equalsCaseBlind(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

bool hasWebScheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  // "HTTPS:" yields "HTTPS", which matches; "httpx:" fails, because the whole scheme is compared.
  const std::string_view scheme = url.substr(0, colon);
  return std::ranges::any_of(kWebSchemes,
                             [&](std::string_view web) { return equalsCaseBlind(scheme, web); });
}

}  // namespace

std::optional<std::string> downloadAddressRefusal(const Desktop& desktop, std::string_view url) {
  if (!hasWebScheme(url)) {
    return "Download address not opened, not an http or https address: " + std::string(url);
  }
  if (!desktop.isValidUrl(std::string(url))) {
    return "Download address not opened, not a valid URL: " + std::string(url);
  }
  return std::nullopt;
}

}  // namespace lumiwand
