/*
 * Routes an acquisition's progress code to one of two remote channels, then updates the optional
 * layer.
 */
#include "model/startup/acquisition_progress.h"

#include "runtime/object.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"

void acquisitionProgressCallback(int code, void* object, int show) {
  auto* layer = static_cast<rt::Object*>(object);
  if (!remoteAccessServerRunning(remoteAccessRecord)) {
    trc_notify_acquisition(code);
  } else if (code == ACQ_ANALYSIS_STARTED && remote_access_services.sendStatusReport) {
    // While the server runs, other codes are dropped, as is this one when no report function is
    // set.
    int out = 0;
    remote_access_services.sendStatusReport(kStatusFdaStart, &out);
  }
  if (layer) {
    if (show)
      layer->perform(rt::sel<"show">);
    else
      layer->perform(rt::sel<"erase">);
  }
}
