// Builds the sound player on a folder and reports what it did, one line each, so a test can run
// it in an environment it must not disturb itself (e.g. with no sound server).
#include <iostream>

#include "platform/SoundBank.h"
#include "platform/qt/SoundPlayer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sound_player_probe SOUNDS_DIR\n";
    return 2;
  }
  auto player = lumiwand::qt::makeSoundPlayer(
      argv[1], [](const std::string& line) { std::cout << "warn: " << line << std::endl; });
  std::cout << "found " << player->soundsFound() << std::endl;
  player->play(lumiwand::kHumSoundName);
  std::cout << "playing " << player->isPlaying(lumiwand::kHumSoundName) << std::endl;
  player->stop(lumiwand::kHumSoundName);
  return 0;
}
