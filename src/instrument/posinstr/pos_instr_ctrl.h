// The position-instrument controller: one interface over the instrument kinds a system record
// can configure (posInstrType 1-12), keeping the state in the record: it opens and initialises
// the driver of the kind, reads it, applies the zero and the sign of the DMI mode, and converts
// counts or millimetres into a length unit. Every position result is kNoValue for no value.
//
// Kinds with a driver here: 1 the Pelta counter on the RQI board, 2 QDX, 3 Heidenhain and
// 9 Metronics readouts on serial ports, 4 the QEDMI board on the register access, 6 the motion
// controller's Z encoder, 7 the ED2 encoder on its SEI bus, 8 and 10 the QDX501 board on the CAN
// DMI node or through the TSX motion library (the two kinds that capture positions during an
// acquisition), 11 and 12 the StepNet interpolators on the CAN bus. Kind 5 and any unknown kind
// answer ERR_NO_ACTIVE_DMI_FOR_INSTR; their positions still convert as millimetres.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The vacuum wavelength of the displacement interferometers' helium-neon laser, in metres: their
// counts are fractions of it in air.
constexpr double kPiVacuumWavelength = 6.32992e-7;

int pi_dmiCtrl_initDmi(sysInfo* si, uint8_t force_reset);
int pi_dmiCtrl_readDev(sysInfo* si);
// Reads (initialising first while not initialised) and gives the position in the length unit.
int pi_dmiCtrl_readPos(sysInfo* si, int32_t unit, double* position);
int pi_dmiCtrl_getPosAcqArray(sysInfo* si, double* positions, int32_t length, int32_t unit);
// Closes the driver (kind 7 stays open with keep_open set) and clears dmiInitialized; the
// driver's close error is the result.
int pi_dmiCtrl_closeDmi(sysInfo* si, uint8_t keep_open);
int pi_dmiCtrl_set_dmiMode(sysInfo* si, int8_t mode);
int pi_dmiCtrl_set_indexAir(sysInfo* si, double index);
int pi_dmiCtrl_get_lastPos(sysInfo* si, double* position);
// lastPos in the unit: counts with the mode's wavelength and the index of air (kinds 1 and 2),
// millimetres for the others; kNoValue without a record or a position instrument.
double pi_dmiCtrl_lastPosInUnits(const sysInfo* si, int32_t unit);

// The Pelta counter through the RQI board: status 0 good, 1 not valid, 2 error. On another
// board nothing is sent: the initialisation succeeds, a reading answers ERR_POS_INSTR_READ,
// having no count to give.
int pi_pelta_init(sysInfo* si, int32_t* status);
int pi_pelta_pos(sysInfo* si, int32_t* count, int32_t* status);
