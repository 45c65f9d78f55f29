// Light-level control of the current camera of an instrument. Until the instrument hardware is
// attached, levels and modes are kept in the system record and reached at once.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The current camera of the record (the first when its index is out of range).
sysCamera* inst_current_camera(sysInfo* si);
// 1 when the instrument controls the light level itself.
int inst_has_auto_llc(const sysInfo* si);
int ac_llc_read_level(sysInfo* si, int* level);
// Switches to manual control at the level and waits until the light is there.
int ac_llc_set_level_and_wait(sysInfo* si, int level);
void ac_llc_set_level(sysInfo* si, int level);
void ac_llc_mode(sysInfo* si, int mode);
