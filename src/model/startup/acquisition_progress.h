// Passing the progress of an automatic focus or a scan on to the remote-control client.
#pragma once
#include "instrument/acquisition_status.h"

namespace rt {
class Object;
}

// Passes the progress (an ACQ_ code) on to the remote-control client (or, while the remote-access
// server runs, reports the start of the analysis to it), then shows or erases the layer when one
// is given.
void acquisitionProgressCallback(int code, rt::Object* layer, int show);
