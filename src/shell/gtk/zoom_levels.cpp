/*
 * Steps through and reads back the levels of the ascending kZoomLevels, matching within a
 * tolerance so that a slightly rounded value counts as its listed level.
 */
#include "shell/gtk/zoom_levels.h"

#include <cmath>
#include <iterator>

#include <glib.h>

namespace velisk::gtk {
namespace {

bool same_level(double a, double b) { return std::fabs(a - b) < 0.005; }

}  // namespace

double next_zoom_level(double now, int step) {
  if (step == 0) return 1.0;
  constexpr std::size_t count = std::size(kZoomLevels);
  if (step > 0) {
    for (std::size_t i = 0; i < count; ++i)
      if (kZoomLevels[i] > now && !same_level(kZoomLevels[i], now)) return kZoomLevels[i];
    return kZoomLevels[count - 1];
  }
  // The test precedes the decrement, so the unsigned index visits 0 without wrapping.
  for (std::size_t i = count; i-- > 0;)
    if (kZoomLevels[i] < now && !same_level(kZoomLevels[i], now)) return kZoomLevels[i];
  return kZoomLevels[0];
}

double stored_zoom_level(const char* text) {
  if (!text) return 1.0;
  char* end = nullptr;
  const double level = g_ascii_strtod(text, &end);
  if (end == text || *end != '\0') return 1.0;
  // Returns the listed value, not the parsed one: "1.249" gives 1.25.
  for (const double known : kZoomLevels)
    if (same_level(known, level)) return known;
  return 1.0;
}

}  // namespace velisk::gtk
