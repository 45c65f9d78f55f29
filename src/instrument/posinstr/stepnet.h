// The StepNet encoder interpolators on the instrument's CAN bus (posInstrType 11, the Renishaw
// interpolator, and 12, a generic one). They answer the same node objects and differ only in the
// scale of their counts: the Renishaw count is a sixty-fourth of twice the laser wavelength in
// air, the generic one the record's configuration text in millimetres per count. The node id is
// the record's device text. There is no port of their own: posInstrHandle is 1 while the
// instrument counts as open and -1 when closed. Each returns an error number.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

int pi_renishaw_stepnet_open(sysInfo* si);
int pi_renishaw_stepnet_init(sysInfo* si, uint8_t force_reset);
int pi_renishaw_stepnet_read_pos(sysInfo* si, double index_air, double* mm);
// The mean of `readings` counts between two error checks, in millimetres; the kind and the open
// state are not looked at, only the node id. Fewer than one reading is refused before any transfer.
int pi_renishaw_stepnet_read_avg_pos(sysInfo* si, double index_air, int32_t readings, double* mm);
int pi_renishaw_stepnet_close(sysInfo* si);

int pi_stepnet_open(sysInfo* si);
int pi_stepnet_init(sysInfo* si, uint8_t force_reset);
int pi_stepnet_read_pos(sysInfo* si, double* mm);
int pi_stepnet_close(sysInfo* si);

// The node id at the start of the device text (above 0), and the generic kind's millimetres per
// count at the start of the configuration text (not 0); ERR_INVALID_PARAM with 0 otherwise.
int get_can_node_id_for_stepnet_device(const sysInfo* si, uint8_t* node);
int get_scale_factor_for_stepnet_device(const sysInfo* si, double* scale);
// Millimetres of a Renishaw count at an index of air.
double stepnet_renishaw_mm(double counts, double index_air);
