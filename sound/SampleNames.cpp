/*
 * Builds the names our sounds carry in the sample cache, and works out from a name alone whether
 * the process that made it has ended. The user id, a hash of the boot and process namespace, the
 * process id and its start time go into two prefixes fixed at construction. Judging runs the other
 * way: a name with the user prefix is taken apart again, and its start time is compared with what
 * /proc says now.
 */
#include "sound/SampleNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace lumiwand::sound {
namespace {

constexpr std::string_view kPrefix = "lumiwand-";
// /proc/PID/stat: the start time is the 22nd field, the 20th after the command's closing ')'.
constexpr int kStartFieldAfterCommand = 20;
constexpr std::uint32_t kFnvOffset = 2166136261U;
constexpr std::uint32_t kFnvPrime = 16777619U;

std::uint32_t fnv1a(std::string_view text) {
  std::uint32_t hash = kFnvOffset;
  for (const char c : text) {
    // Without the cast a negative char would be sign-extended and flip the upper 24 bits as well.
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

std::string readFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The same boot of the same machine, in the same process namespace: where a process id names
// the process it named when the sample was uploaded, or none.
std::string thisScope() {
  struct stat namespaceStatus {};
  const std::uint64_t namespaceId =
      stat("/proc/self/ns/pid", &namespaceStatus) == 0 ? namespaceStatus.st_ino : 0;
  const std::string where =
      readFirstLine("/proc/sys/kernel/random/boot_id") + ":" + std::to_string(namespaceId);
  constexpr int kHexDigits = 8;
  std::ostringstream hex;
  hex << std::hex << std::setw(kHexDigits) << std::setfill('0') << fnv1a(where);
  return hex.str();
}

// Reads a decimal number and the '-' after it from the front of `text`.
bool takeNumber(std::string_view& text, std::uint64_t& value) {
  // For "4321-987-step" the value becomes 4321 and "987-step" is left; on failure the text stays
  // as it was.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '-')
    return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

}  // namespace

std::uint64_t processStartTime(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  // The last ')' is sought because a command may itself hold spaces and brackets, as in "7 (a) b)
  // S".
  const std::size_t commandEnd = stat.rfind(')');
  if (commandEnd == std::string::npos) return 0;
  std::istringstream fields(stat.substr(commandEnd + 1));
  std::string field;
  for (int i = 0; i < kStartFieldAfterCommand; ++i) {
    if (!(fields >> field)) return 0;
  }
  std::uint64_t start = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
  return error == std::errc() && end == field.data() + field.size() ? start : 0;
}

SampleNames::SampleNames(std::uint32_t user, std::string_view scope, long pid, std::uint64_t start)
    : userPrefix_(std::string(kPrefix) + std::to_string(user) + "-" + std::string(scope) + "-"),
      runPrefix_(userPrefix_ + std::to_string(pid) + "-" + std::to_string(start) + "-"),
      canJudge_(start != 0) {}

SampleNames SampleNames::ofThisProcess() {
  const long pid = getpid();
  return SampleNames(getuid(), thisScope(), pid, processStartTime(pid));
}

bool SampleNames::isLeftOver(std::string_view name) const {
  if (!canJudge_ || !name.starts_with(userPrefix_) || name.starts_with(runPrefix_)) return false;
  name.remove_prefix(userPrefix_.size());
  std::uint64_t pid = 0;
  std::uint64_t start = 0;
  // The second call relies on the first having cut its number off. A start time of 0 means
  // unknown, so it proves nothing.
  if (!takeNumber(name, pid) || !takeNumber(name, start) || name.empty() || start == 0)
    return false;
  // A vanished process gives 0, a reused id another start time. With 987 in the name, 0 or 5000
  // now means left over, 987 still running.
  return processStartTime(static_cast<long>(pid)) != start;
}

}  // namespace lumiwand::sound
