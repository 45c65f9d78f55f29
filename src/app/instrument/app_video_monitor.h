// The application's markers on the video monitor and whether it shows its masks there, for the
// application's entries of the same names.
#pragma once
#include <cstdint>

class ParamCell;
struct sysInfo;
namespace rt {
class OrdCltn;
}

namespace app_video_monitor {

// The state (or selection key) of the "show masks" cell, 0 without one.
int32_t masks_shown(ParamCell* masks);
// Each marker of the collection draws itself on the monitor, which then counts its crosses as
// used; nothing without markers or a system record.
void markers_to_video_monitor(rt::OrdCltn* markers, sysInfo* si);

}  // namespace app_video_monitor
