// The application's results and markers on the video monitor.
#include "app/app.h"

#include "core/sys_info.h"
#include "model/cells/param_cell.h"


int32_t App::videoMonitorMasks() {
  ParamCell* masks = cellWithIdent("P_SHOW_MASKS");
  if (!masks) return 0;
  if (masks->respondsTo(rt::sel<"state">)) return static_cast<int32_t>(masks->perform(rt::sel<"state">).integer());
  if (masks->respondsTo(rt::sel<"selectionKey">))
    return static_cast<int32_t>(masks->perform(rt::sel<"selectionKey">).integer());
  return 0;
}

App* App::resultsToVideoMonitor() {
  if (videoMonitorContext()) changed(rt::sel<"resultsToVideoMonitor">);
  return this;
}

App* App::markersToVideoMonitor() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!videoMonitorContext() || videoMonitorMarkers_->size() == 0 || !si) return this;
  for (uint32_t i = 0; i < videoMonitorMarkers_->size(); ++i)
    videoMonitorMarkers_->at(static_cast<int>(i))->perform(rt::sel<"markersToVideoMonitor">);
  si->videoMonitorUsed |= kOverlayCrosses;
  return this;
}
