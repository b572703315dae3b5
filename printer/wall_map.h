#pragma once
// The maps of the wall chart (printer/wall_chart.h): the world about the
// station and the larger views, with their coasts, dots, labels, legend
// and key. The rest of the page (title, charts, totals) is wall_chart.cpp's.

#include <cairo.h>

#include "printer/wall_chart.h"

namespace printer {

// Draws the maps of `chart`; the coastlines are read from its
// coast_folder (none when it is empty or they cannot be read).
void draw_maps(cairo_t* cr, const WallChart& chart);

}  // namespace printer
