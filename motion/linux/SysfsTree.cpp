/*
 * Answers questions about the tree below the root, turning file-system errors into false or an
 * empty result instead of exceptions.
 */
#include "motion/linux/SysfsTree.h"

#include <algorithm>
#include <system_error>

namespace lumiwand::linux_sensors {
bool SysfsTree::hasFile(std::string_view relative) const {
  std::error_code error;
  const auto status = std::filesystem::status(path(relative), error);
  // The status follows symbolic links, so a link to a folder does not count as a file here.
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool SysfsTree::hasFolder(std::string_view relative) const {
  std::error_code error;
  return std::filesystem::is_directory(path(relative), error);
}

std::vector<std::string> SysfsTree::list(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(path(relative), error);
  // A failure midway ends the loop, and the names gathered so far are still returned.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Directory iteration order is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string SysfsTree::readSmall(std::string_view relative) const {
  // Read on the caller's thread, so only what cannot block: a regular file.
  std::error_code status;
  if (!std::filesystem::is_regular_file(path(relative), status)) return {};
  int error = 0;
  const UniqueFd fd = openForReading(path(relative), error);
  std::string text;
  // A failed read discards whatever text already holds.
  if (!fd.valid() || !readAttribute(fd.get(), text)) return {};
  return text;
}

}  // namespace lumiwand::linux_sensors
