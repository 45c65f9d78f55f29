// The application's results and markers on the video monitor.
#include "app/instrument/app_video_monitor.h"

#include "core/sys_info.h"
#include "model/cells/param_cell.h"
#include "runtime/ord_cltn.h"

namespace app_video_monitor {

// Reads whether masks are shown and has each marker draw itself, both by selectors sent at run
// time. A cell that answers both selectors gives its state, not its key.
int32_t masks_shown(ParamCell* masks) {
  if (!masks) return 0;
  if (masks->respondsTo(rt::sel<"state">)) return static_cast<int32_t>(masks->perform(rt::sel<"state">).integer());
  if (masks->respondsTo(rt::sel<"selectionKey">))
    return static_cast<int32_t>(masks->perform(rt::sel<"selectionKey">).integer());
  return 0;
}

void markers_to_video_monitor(rt::OrdCltn* markers, sysInfo* si) {
  // The collection must not be nil; only the record is tested for that.
  if (markers->size() == 0 || !si) return;
  for (uint32_t i = 0; i < markers->size(); ++i) markers->at(static_cast<int>(i))->perform(rt::sel<"markersToVideoMonitor">);
  si->videoMonitorUsed |= kOverlayCrosses;
}

}  // namespace app_video_monitor
