// The instrument's own events for the active application and the live display's settings, for an
// application held without its class (the application's entries of the same names call them).
#pragma once
#include <cstdint>

class App;

namespace app_events {

// An instrument event of the application's instrument (its board's port, or any source on a CAN
// instrument) leads to its action: 1; another instrument's event 0.
int32_t process_instrument_event(App* app, void* event);
// "Print Live Disp Win": the live-display library prints its window.
void live_display_print();
// The phase resolution, scale, minimum area and target fringe number to the live display, and
// with 1 its zoom command as "P_LIVE_DISP_ZOOM" selects it.
void set_live_display_params(App* app, int32_t withZoom);
// The live display's phase scale: the scale factor, the input wavelength and the phase resolution.
void set_live_display_scale(App* app);
// The live display's mode choices for the instrument.
void set_live_display_mode_selections(App* app);

}  // namespace app_events
