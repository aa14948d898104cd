#pragma once
// The levels the zoom keys step through, as browsers offer them, and the
// level read back from where the page keeps it.
namespace velisk::gtk {

inline constexpr double kZoomLevels[] = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The next level from `now` in the direction `step` (+1 larger, -1 smaller, 0
// back to 1.0); the ends stay where they are. A level between two steps moves
// to the next one in that direction.
double next_zoom_level(double now, int step);

// The stored text of a level read back, or 1.0 when it is absent or not one
// the keys can reach.
double stored_zoom_level(const char* text);

}  // namespace velisk::gtk
