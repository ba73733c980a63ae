#include "backlight/FadePlan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace lumiwand {

std::vector<FadeStep> planFade(int fromLevel, int toLevel, std::chrono::milliseconds duration) {
  const std::int64_t distance = std::llabs(static_cast<std::int64_t>(toLevel) - fromLevel);
  if (distance == 0) return {};
  const std::int64_t durationMs = std::max<std::int64_t>(duration.count(), 0);
  // n steps leave n - 1 gaps; each gap lasts at least one step period.
  const std::int64_t gapsByTime = durationMs * kMaxFadeStepsPerSecond / 1000;
  const std::int64_t steps = std::min(distance, gapsByTime + 1);

  // One step cannot both start at once and end on time. Toward brighter it starts at once, so a
  // flash's rise shows before its fall is asked for; toward darker it waits until the time is up,
  // so a light with a level or two stays lit for the fall instead of going dark at once.
  const std::int64_t singleStepAt = toLevel < fromLevel ? durationMs : 0;
  std::vector<FadeStep> plan;
  plan.reserve(static_cast<std::size_t>(steps));
  const std::int64_t delta = static_cast<std::int64_t>(toLevel) - fromLevel;
  for (std::int64_t k = 1; k <= steps; ++k) {
    const std::int64_t at = steps == 1 ? singleStepAt : (k - 1) * durationMs / (steps - 1);
    const std::int64_t level = fromLevel + delta * k / steps;
    plan.push_back({std::chrono::milliseconds(at), static_cast<int>(level)});
  }
  return plan;
}

}  // namespace lumiwand
