// Builds the sound player on a folder and reports what it did, one line each, so a test can run
// it in an environment it must not disturb itself (e.g. with no sound server).
//
//   sound_player_probe SOUNDS_DIR [--stay] [--thread-limit N --as-user UID]
//
// --stay keeps the player up after the report ("staying" on its own line) until the test kills
// the probe, or at most kStaySeconds. --thread-limit runs it as UID (the probe must start as
// root, whom the limit does not bind) under a limit of N threads for that user.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/SoundBank.h"
#include "sound/SoundPlayer.h"

namespace {

constexpr std::chrono::seconds kStaySeconds(60);

int usage() {
  std::cerr << "usage: sound_player_probe SOUNDS_DIR [--stay] [--thread-limit N --as-user UID]\n";
  return 2;
}

bool limitThreads(const std::string& limit, const std::string& user) {
  const auto uid = static_cast<uid_t>(std::stoul(user));
  const auto most = static_cast<rlim_t>(std::stoul(limit));
  if (setgid(static_cast<gid_t>(uid)) != 0 || setuid(uid) != 0) {
    std::cerr << "cannot become user " << user << "\n";
    return false;
  }
  const rlimit threads{most, most};
  if (setrlimit(RLIMIT_NPROC, &threads) != 0) {
    std::cerr << "cannot limit threads\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  bool stay = false;
  std::string threadLimit;
  std::string user;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--stay") {
      stay = true;
    } else if (arg == "--thread-limit" && i + 1 < argc) {
      threadLimit = argv[++i];
    } else if (arg == "--as-user" && i + 1 < argc) {
      user = argv[++i];
    } else {
      return usage();
    }
  }
  if (threadLimit.empty() != user.empty()) return usage();
  if (!threadLimit.empty() && !limitThreads(threadLimit, user)) return 3;
  auto player = lumiwand::sound::makeSoundPlayer(
      argv[1], [](const std::string& line) { std::cout << "warn: " << line << std::endl; });
  std::cout << "found " << player->soundsFound() << std::endl;
  player->play(lumiwand::kHumSoundName);
  std::cout << "playing " << player->isPlaying(lumiwand::kHumSoundName) << std::endl;
  player->stop(lumiwand::kHumSoundName);
  if (stay) {
    std::cout << "staying" << std::endl;
    std::this_thread::sleep_for(kStaySeconds);
  }
  return 0;
}
