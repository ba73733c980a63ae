#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Desktop.h"
#include "platform/UserText.h"

namespace lumiwand {

inline constexpr std::string_view kNoVersionInfoLine = "Couldn't access version info";
inline constexpr std::string_view kVersionUrlLinePrefix = "versionURL: ";
inline constexpr std::string_view kCheckingNotice =
    QT_TRANSLATE_NOOP("Notice", "Checking for updates…");
inline constexpr std::string_view kUnreachableNotice =
    QT_TRANSLATE_NOOP("Notice", "Couldn't reach the version service");
// How long the status line says that no list came: long enough to read, short enough not to
// stand in for what the blade is doing.
inline constexpr std::chrono::seconds kUnreachableNoticeTime{5};

// The update check against the desktop, one at a time. start() takes versionURL holding the base
// address (the caller stores a fresh copy before every check, so the address never carries two
// versions), appends the escaped own version and asks for the version list; it returns at once,
// and the window keeps taking clicks and keys while the list is on its way. When it arrives the
// outcome is shown in the "Version Info" alert and logged; a list that cannot be used, for
// whatever reason, ends in two log lines and no alert. The status line says "Checking for
// updates…" meanwhile and "Couldn't reach the version service" for a few seconds when no list
// came; the desktop hears when a check starts and ends (showUpdateCheckRunning).
class UpdateCheck {
 public:
  explicit UpdateCheck(Desktop& desktop);
  // A list that arrives after this is dropped.
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  bool isRunning() const;

  // Starts a check; false, with versionURL left alone, while one is still running.
  bool start(std::string& versionURL);

  // What a check shares with the answer on its way (inside the check's own code only).
  struct State;

 private:
  // Shared with the answer still on its way, which finds it gone once the check is destroyed.
  std::shared_ptr<State> state_;
};

}  // namespace lumiwand
