#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace lumiwand {

// The user's level of one keyboard light, kept for every instance of the app in the user's
// session, so that a second instance does not take the level the first had already darkened for
// the user's, and whichever quits last gives the light back as the user left it.
//
// One small file per light in the user's runtime directory. Each instance holds a shared lock
// on it for as long as it drives the light; an instance that can take the exclusive lock knows
// that no other one is alive, and records the level it reads now. Joining is serialised by a
// lock on the directory, so that no two instances can both take themselves for the first.
class SharedLightLevel {
 public:
  // The record of the light known as `device` under `runtimeDir`/lumiwand, created if need be.
  // Empty, with `why` saying so, when the directory or the file is not safely ours (a link, a
  // file someone else owns, a directory others may write) or cannot be made.
  static std::unique_ptr<SharedLightLevel> open(const std::filesystem::path& runtimeDir,
                                                const std::string& device, std::string& why);
  // Leaves the instances that use the light: the lock goes, the record stays for the next one.
  ~SharedLightLevel();

  SharedLightLevel(const SharedLightLevel&) = delete;
  SharedLightLevel& operator=(const SharedLightLevel&) = delete;

  // Joins the instances that use the light, once: the first records `current` as the user's
  // level; a later one learns the level recorded. Answers the user's level; `current` when the
  // record cannot be used (its lock is held too long, it holds no number).
  int join(int current);

 private:
  SharedLightLevel(int directory, int record);

  int directory_;
  int record_;
};

// The record's name for a light: its identity with every character but letters, digits, '.' and
// '-' made '_', so that nothing in it can leave the directory; a long one is cut and its hash
// added.
std::string sharedLevelFileName(const std::string& device);

}  // namespace lumiwand
