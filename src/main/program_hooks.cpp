#include "main/program_hooks.h"

#include "analysis/texture/profiles/edge_probe.h"
#include "analysis/texture/statistics/histogram_peaks.h"
#include "analysis/white_light/fda_phase.h"
#include "analysis/white_light/swl_process.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/autofocus/scan_focus.h"
#include "model/startup/startup_services.h"
#include "phase/bucket_phase.h"

void install_program_hooks() {
  // The white-light phase types take their seven-bucket phase from the phase calculations.
  fda_set_bucket_phase(&ac_phase_fb);
  // A reloaded scan's analysis tells the remote-access client that it starts, as a scan's does.
  swli_set_status_report([](int number) {
    int out = 0;
    if (remoteAccessServerRunning(remoteAccessRecord) && remote_access_services.sendStatusReport)
      (void)remote_access_services.sendStatusReport(number, &out);
  });
  // The phase autofocus measures its frame sets with the phase calculation and its tilt fringes
  // with the profile spectrum.
  af_set_phase_kernels(&ac_phase_fb, [](const slice* p, double lowest, double ratio, double* cycles, double* power) {
    return sm_spectrum_peak(p, lowest, ratio, cycles, power, nullptr);
  });
  // The scan focus keeps the surface it focuses on by the histogram's peaks.
  af_set_peak_range(&hi_focus_surface_range);
}
