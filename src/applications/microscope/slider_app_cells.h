// The cells the two ABS geometry applications build alike: a height profile below a map, and the
// scan-focus intensity and height maps and the ramp-slope map of the scanning family.
#pragma once

class App;
class DataCell;

namespace slider_app {
// A "PhSlcDC" profile of the map, labelled, or nothing without the map.
DataCell* profile(App* app, DataCell* map, const char* label);
// The scan-focus intensity and height maps and the ramp-slope map, each a child and data set of the
// application (the ramp-slope map out of the keyed menus unless the diagnostics option is on).
void scan_cells(App* app, DataCell** intensity, DataCell** height, DataCell** ramp);
}  // namespace slider_app
