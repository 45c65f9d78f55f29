#include "main/program_hooks.h"

#include "analysis/phase_change.h"
#include "analysis/texture/profiles/edge_probe.h"
#include "analysis/texture/statistics/histogram_peaks.h"
#include "analysis/white_light/fda_phase.h"
#include "app/file_manager/file_manager.h"
#include "app/remote/remote_access_server.h"
#include "core/system/file_dialog.h"
#include "files/ftp_materials.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/autofocus/scan_focus.h"
#include "model/startup/abort_check.h"
#include "phase/bucket_phase.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/platform/gp_locks.h"

void install_program_hooks() {
  // The white-light phase types take their seven-bucket phase from the phase calculations.
  fda_set_bucket_phase(&ac_phase_fb);
  // The remote-access server's status reports (a white-light analysis tells the client that it
  // starts), its end at the program's exit and its work files' deletion.
  install_remote_access_services();
  // The phase autofocus measures its frame sets with the phase calculation and its tilt fringes
  // by the strongest fringe of the frame's grid of profiles.
  af_set_phase_kernels(&ac_phase_fb, &sm_strongest_fringe_slice, &mt_fb_grid_slices);
  // The scan focus keeps the surface it focuses on by the histogram's peaks.
  af_set_peak_range(&hi_focus_surface_range);
  // The gauge's materials file is written with each material's phase change on reflection
  // recomputed from its N and K, so that an edit of N or K is not saved beside a stale PCOR.
  ftp_pcor_normal = &pcor_normal;
  // A script or the remote-access server runs on the background thread while the main thread
  // pumps and paints: the abort checks' event reads and the script operations on the desktop take
  // their turn at the toolkit through the GUI locks the two threads share. With no background
  // thread locking is off and a claim is granted at once.
  // The system's open and save dialog is the file manager's dialog, drawn by the toolkit.
  u_file_dialog_presenter = &fileManagerSystemDialog;
  claimGuiLockHook = [](int timeout_ms) { return NT_ClaimLaykitLock(timeout_ms); };
  releaseGuiLockHook = [] { (void)NT_ReleaseLaykitLock(); };
  // The diagnostics' allocation counts take the rectangles from the toolkit's pool of regions.
  rectNodeCountHook = &RectList::nodeCount;
}
