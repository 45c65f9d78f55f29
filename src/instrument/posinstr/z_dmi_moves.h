// The focus axis moved and homed with a length readout: the Metronics readout (posInstrType 9)
// or the Renishaw StepNet interpolator (11) read with an optional settling rule, the closed-loop
// Z move that corrects until the reading is within tolerance of the target, and the homing of
// the focus axis by the system type, taking the focus zero from the position instrument where the
// system homes its focus with one. The loop's parameters are the system record's radius scales:
// the encoded one with the Metronics readout, the interferometer's with the StepNet. Readings are
// in millimetres, the Z axis moves in inches. Each returns an error number.
#pragma once

#include "core/sys_info.h"

struct mcInfo;

// Settled: further readings 250 ms apart until the last two differ by 0.001 mm or less, or five
// have been taken; the result is then the mean of the last two. *mm is kNoValue until a result.
int mc_read_metronics_settled(sysInfo* si, bool settle, double* mm);
int mc_read_stepnet_settled(sysInfo* si, bool settle, double* mm);
// The settled read of the configured instrument; other kinds give ERR_INVALID_PARAM.
int mc_get_dmi_pos(sysInfo* si, bool settle, double* mm);
bool mc_z_dmi_enabled(const sysInfo* si);
bool mc_any_dmi_enabled(const sysInfo* si);
// Moves Z until the settled reading is within targTol of target_mm, overshooting by the radius
// scale's backlash and coming back when it has one; ERR_MC_MISC when numAdjust moves did not get
// there (or maxTol, when set, is not met either).
int mc_move_z_dmi(sysInfo* si, double target_mm);
// Homes the focus axis by the method of the system type.
int mc_smart_z_home(sysInfo* si, mcInfo* mc);
