// Screenshots: the screen's pixels as a PNG file in the 16-colour palette.
#pragma once

#include <string>

// Writes the absolute pixel rectangle of width x height at (x, y) of the current screen to path,
// each pixel scale x scale pixels large. False when the file cannot be written.
bool gr_write_png(const std::string& path, int x, int y, int width, int height, int scale = 1);
// The whole screen of the mode in force.
bool gr_write_png(const std::string& path);
