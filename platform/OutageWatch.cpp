/*
 * Flips the state only after disagreeing outcomes span kSettle; one agreeing outcome restarts the
 * wait.
 */
#include "platform/OutageWatch.h"

namespace lumiwand {

OutageWatch::Change OutageWatch::note(bool failing, TimePoint now) {
  if (failing == inOutage_) {
    changingSince_.reset();
    return Change::kNone;
  }
  // Later disagreeing calls keep the first time.
  if (!changingSince_) changingSince_ = now;
  if (now - *changingSince_ < kSettle) return Change::kNone;
  inOutage_ = failing;
  changingSince_.reset();
  return failing ? Change::kStarted : Change::kEnded;
}

}  // namespace lumiwand
