#include "window/model/GlowModel.h"

#include <algorithm>

namespace lumiwand {

namespace {

// The light writes a fade in steps of at most 60 a second, the first at once: a fade shorter
// than one step lands on its target straight away, even when the next request follows at once
// (a flash's rise and its fall are asked for in the same tick).
constexpr GlowModel::Millis kOneStepMs = 1000 / 60;

}  // namespace

int GlowModel::Fade::levelAt(Millis now) const {
  if (now >= end() || duration <= kOneStepMs) return to;
  if (now <= start) return from;
  const double done = static_cast<double>(now - start) / static_cast<double>(duration);
  return from + static_cast<int>(static_cast<double>(to - from) * done);
}

void GlowModel::request(Millis now, int level, int fadeMs) {
  if (afterHold_ && now >= afterHold_->start) {
    fade_ = *afterHold_;
    afterHold_.reset();
  }
  const int current = levelAt(now);
  const Millis duration = std::max(fadeMs, 0);
  const bool holding = now < holdUntil_;

  if (level > current) {
    const bool tooSoon = lastFlashStart_ && now - *lastFlashStart_ < kMinFlashSpacingMs;
    if (tooSoon) {
      // Another flash now would blink faster than a screen may: keep the level where it is
      // until the next flash is allowed.
      fade_ = Fade{now, current, current, 0};
      holdUntil_ = *lastFlashStart_ + kMinFlashSpacingMs;
      afterHold_.reset();
      return;
    }
    lastFlashStart_ = now;
    holdUntil_ = 0;
    afterHold_.reset();
    fade_ = Fade{now, current, level, duration};
    return;
  }

  if (holding) {
    if (!afterHold_ || afterHold_->to != level) {
      afterHold_ = Fade{holdUntil_, current, level, duration};
    }
    return;
  }
  const bool sameTarget = fade_.to == level && now < fade_.end();
  if (sameTarget && now + duration > fade_.end()) return;
  fade_ = Fade{now, current, level, duration};
}

int GlowModel::levelAt(Millis now) const {
  if (afterHold_ && now >= afterHold_->start) return afterHold_->levelAt(now);
  return fade_.levelAt(now);
}

double GlowModel::brightnessAt(Millis now) const {
  return std::clamp(static_cast<double>(levelAt(now)) / kFullLevel, 0.0, 1.0);
}

bool GlowModel::movingAt(Millis now) const {
  if (afterHold_) return now < afterHold_->end() && afterHold_->from != afterHold_->to;
  return now < fade_.end() && fade_.from != fade_.to;
}

}  // namespace lumiwand
