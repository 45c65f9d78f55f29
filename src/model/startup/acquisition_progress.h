// Passing the progress of an automatic focus or a scan on to the remote-control client.
#pragma once
#include "instrument/acquisition_status.h"

namespace rt {
class Object;
}

// Passes the progress (an ACQ_ code) on to the remote-control client (or, while the remote-access
// server runs, reports the start of the analysis to it), then shows or erases the layer when one
// is given. It is the scans' progress function, so the layer comes through their untyped slot:
// callers hand it an rt::Object* (convert a derived pointer to rt::Object* first).
void acquisitionProgressCallback(int code, void* layer, int show);
