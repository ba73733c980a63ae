/*
 * Reads the machine's model name from the first of two system files that gives a non-empty text. A
 * file that is absent, cannot be opened or holds only padding counts as empty, so the next one is
 * tried.
 */
#include "platform/qt/ModelName.h"

#include <cctype>
#include <fstream>

namespace lumiwand::qt {
namespace {

constexpr const char* kDmiProductName = "/sys/class/dmi/id/product_name";
constexpr const char* kDeviceTreeModel = "/proc/device-tree/model";
// Real names are a few dozen characters; this keeps a strange file from being read whole.
constexpr std::size_t kMaxModelNameBytes = 256;

std::string readStripped(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text(kMaxModelNameBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short file ends the read early, so gcount() tells how much of the buffer is real.
  text.resize(static_cast<std::size_t>(file.gcount()));
  while (!text.empty() &&
         (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back())))) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string readModelName(const std::string& root) {
  for (const char* path : {kDmiProductName, kDeviceTreeModel}) {
    std::string name = readStripped(root + path);
    if (!name.empty()) return name;
  }
  return {};
}

}  // namespace lumiwand::qt
