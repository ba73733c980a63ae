// Opens the keyboard light of a /sys tree with the sysfs back-end alone and makes three
// requests, printing each answer; a test runs it as an unprivileged user.
#include <iostream>

#include "backlight/KbLightClient.h"
#include "backlight/LightBackends.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " SYSFS_ROOT\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  lumiwand::KbLightClient light([&] { return lumiwand::openSysfsKeyboardLight(root); },
                                lumiwand::processLog());
  // The message goes to standard error first; flushing keeps the order when both are merged.
  const int set = light.set(4095, 0);
  std::cout << "set " << set << std::endl;
  const int get = light.get();
  std::cout << "get " << get << std::endl;
  const int fade = light.set(0, 500);
  std::cout << "set " << fade << std::endl;
  return 0;
}
