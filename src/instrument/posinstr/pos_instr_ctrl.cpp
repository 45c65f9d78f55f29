/*
 * Drives the one position instrument a system record names, choosing the driver calls by
 * posInstrType and keeping all state in that record. A reader puts its value into lastPos, readDev
 * takes dmiZeroPos off it, and lastPosInUnits converts it for readPos. Kinds 1 and 2 add count
 * differences to lastPos, while the others overwrite it with a reading in millimetres. initDmi
 * resets this state, and readPos calls it while dmiInitialized is clear, which is also how an
 * instrument comes back after closeDmi.
 */
#include "instrument/posinstr/pos_instr_ctrl.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_registers.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/qdx501.h"
#include "instrument/posinstr/qedmi.h"
#include "instrument/posinstr/serial_readouts.h"
#include "instrument/posinstr/stepnet.h"
#include "instrument/posinstr/usded2.h"
#include "units/no_value.h"
#include "units/unit_functions.h"

namespace {

// Type 0 means no instrument. Each pi_dmiCtrl function tests this before it touches the record, so
// the static helpers can use si without a null check.
bool configured(const sysInfo* si) { return si && si->posInstrType != 0; }
// Kinds whose reading the DMI mode 24 negates.
double sign_of(const sysInfo* si) { return si->dmiMode == 24 ? -1.0 : 1.0; }
// Kinds whose first reading after initialisation is their zero.
bool zeroed_kind(uint32_t kind) { return kind == 3 || kind == 6 || kind == 7 || kind == 9; }

// Hands e back unchanged, so a call can be logged and tested in one expression. Zero logs nothing;
// format must hold exactly one %s, for the name of the error.
int logged(int e, const char* format) {
  if (e) tb_printf(format, tb_err_name(e));
  return e;
}

// Keeps the low 32 bits, as a 32-bit counter does: 2147483648 becomes -2147483648. Callers do the
// arithmetic in 64 bits first, so it cannot overflow before the cut.
int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// The driver calls of the kinds that have a driver: open (while the handle is -1), init, read.
int init_pelta(sysInfo* si) {
  int32_t status = 0;
  if (int e = logged(pi_pelta_init(si, &status), "pi_dmiCtrl::initPelta - Error calling pi_pelta_init: %s\n"))
    return e;
  if (status) {
    tb_printf("pi_dmiCtrl::initPelta - pi_pelta_init status: %d\n", int(status));
    return ERR_POS_INSTR_READ;
  }
  return 0;
}

int init_qdx(sysInfo* si) {
  // A handle other than -1 is already open, so a repeated initialisation goes straight to the init
  // call.
  if (si->posInstrHandle == -1)
    if (int e = logged(pi_qdx_open(si), "pi_dmiCtrl::initQdx - Error calling pi_qdx_open: %s\n")) return e;
  int32_t status = 0;
  if (int e = logged(pi_qdx_init(si, &status), "pi_dmiCtrl::initQdx - Error calling pi_qdx_init: %s\n")) return e;
  // The call can succeed while the instrument reports trouble through its status, so the two are
  // tested apart.
  if (status) {
    tb_printf("pi_dmiCtrl::initQdx - pi_qdx_init status: %d\n", int(status));
    return ERR_POS_INSTR_READ;
  }
  return 0;
}

int init_heid(sysInfo* si) {
  if (si->posInstrHandle == -1)
    if (int e = logged(pi_heid_open(si), "pi_dmiCtrl::initHeid - Error calling pi_heid_open: %s\n")) return e;
  int32_t status = 0;
  if (int e = logged(pi_heid_init(si, &status), "pi_dmiCtrl::initHeid - Error calling pi_heid_init: %s\n")) return e;
  if (status) {
    tb_printf("pi_dmiCtrl::initHeid - pi_heid_init status: %d\n", int(status));
    return ERR_POS_INSTR_READ;
  }
  return 0;
}

int init_metronics(sysInfo* si) {
  if (si->posInstrHandle == -1)
    if (int e = logged(pi_metronics_open(si), "pi_dmiCtrl::initMetronics - Error calling pi_metronics_open: %s\n"))
      return e;
  return logged(pi_metronics_init(si), "pi_dmiCtrl::initMetronics - Error calling pi_metronics_init: %s\n");
}

// The Z axis of the record's motion controller, or an error with the caller's log lines.
int z_axis(sysInfo* si, const char* who, mcInfo** mc, int* axis) {
  *mc = si->motionCtrlInfo;
  if (!*mc) {
    tb_printf("pi_dmiCtrl::%s - No active motion controller\n", who);
    return ERR_MC_NOT_AVAIL;
  }
  // Callers index mc->axis with this value without testing it again, so both the not-found mark
  // and the upper bound are checked here.
  if ((*mc)->z_axis == MC_AXIS_NOT_FOUND || (*mc)->z_axis >= kMcAxes) {
    tb_printf("pi_dmiCtrl::%s - No Z axis\n", who);
    return ERR_MC_NO_ACTIVE_ZENCODER;
  }
  *axis = (*mc)->z_axis;
  return 0;
}

int init_z_encoder(sysInfo* si) {
  mcInfo* mc = nullptr;
  int axis = 0;
  if (int e = z_axis(si, "initZEncoder", &mc, &axis)) return e;
  // Only home type 5 calls for finding home; with any other type the encoder counts as initialised
  // at once.
  if (mc->axis[axis].home_type != 5) return 0;
  // An empty entry in the driver table becomes ERR_MC_NOT_AVAIL. The log names the actual error,
  // but the caller gets ERR_POS_INSTR_INIT for each of them.
  const int e = mc_driver_table.find_home ? mc_driver_table.find_home(mc, axis) : ERR_MC_NOT_AVAIL;
  return logged(e, "pi_dmiCtrl::initZEncoder - Error calling mc_find_home: %s\n") ? ERR_POS_INSTR_INIT : 0;
}

// Adds the motion since the last good reading to lastPos. dmiLastCount moves only together with
// lastPos, so after a failed reading the next good one still covers the whole distance.
int read_pelta(sysInfo* si) {
  int32_t count = 0, status = 0;
  if (int e = logged(pi_pelta_pos(si, &count, &status), "pi_dmiCtrl::readPosPelta - Error calling pi_pelta_pos: %s\n"))
    return e;
  // A reading that is not valid marks the laser unstable, but its count is still used below.
  if (status == 1) si->laserStable = 0;
  const int32_t last = si->dmiLastCount;
  if (count == last) return 0;
  // A jump of more than half the doubled range cannot be told from a wrap: errors go unseen.
  if (std::fabs(double(wrap32(2 * int64_t(count))) - double(wrap32(2 * int64_t(last)))) > 2147483647.0)
    si->errorDetect = 0;
  // Once errorDetect is cleared, status 2 no longer stops a reading until initDmi sets the flag
  // again.
  if (si->errorDetect && status == 2) {
    tb_printf("pi_dmiCtrl::readPosPelta - Error reading the position instrument\n");
    return ERR_POS_INSTR_READ;
  }
  // The count repeats every 2^31, so a difference beyond 2^30 either way is taken as a wrap. From
  // 1073741820 to -1073741820 the plain difference is -2147483640; adding 2147483648 gives 8
  // counts forward.
  int32_t d = wrap32(int64_t(count) - last);
  if (d > 1073741824) d = wrap32(int64_t(d) - 2147483648LL);
  if (d < -1073741824) d = wrap32(int64_t(d) + 2147483648LL);
  si->dmiLastCount = count;
  si->lastPos += sign_of(si) * d;
  return 0;
}

int read_qdx(sysInfo* si) {
  int32_t count = 0, status = 0;
  if (int e = logged(pi_qdx_pos(si, &count, &status), "pi_dmiCtrl::readPosQdx - Error calling pi_qdx_pos: %s\n"))
    return e;
  // Held as a double so that the overflow sums below cannot exceed an integer range. From
  // 2147483640 to 5 they give 7 + 5 = 12 counts, and from -2147483640 to -5 they give -5 - 8 =
  // -13.
  const double last = si->dmiLastCount;
  double d = 0;
  if (status == QDX_STAT_OK) {
    d = wrap32(int64_t(count) - si->dmiLastCount);
  } else if (status == QDX_STAT_OVERFLOW) {
    // The readout restarts from 0 when its count passes either end.
    d = last > 0 ? 2147483647.0 - last + count : count - (last + 2147483648.0);
  } else {
    tb_printf("pi_dmiCtrl::readPosQdx - pi_qdx_pos status: %d\n", int(status));
    return ERR_POS_INSTR_READ;
  }
  // Reached only with a usable status; on any other, the old count stays as the base for the next
  // difference.
  si->dmiLastCount = count;
  si->lastPos += si->dmiMode == 24 ? -d : d;
  return 0;
}

int read_heid(sysInfo* si) {
  double mm = 0;
  int32_t status = 0;
  if (int e = logged(pi_heid_pos(si, &mm, &status), "pi_dmiCtrl::readPosHeid - Error calling pi_heid_pos: %s\n"))
    return e;
  if (status) {
    tb_printf("pi_dmiCtrl::readPosHeid - pi_heid_pos status: %d\n", int(status));
    return ERR_POS_INSTR_READ;
  }
  // Replaces lastPos rather than adding to it. readDev takes the zero off after each reading, so a
  // value that still had the previous subtraction in it would drift.
  si->lastPos = mm;
  return 0;
}

int read_metronics(sysInfo* si) {
  double mm = 0;
  if (int e = logged(pi_metronics_pos(si, &mm), "pi_dmiCtrl::readPosMetronics - Error calling pi_metronics_pos: %s\n"))
    return e;
  si->lastPos = mm;
  return 0;
}

int read_z_encoder(sysInfo* si) {
  mcInfo* mc = nullptr;
  int axis = 0;
  if (int e = z_axis(si, "readPosZEncoder", &mc, &axis)) return e;
  int32_t counts = 0;
  // A motion driver without a position call is answered as ERR_MC_NOT_AVAIL, and lastPos keeps its
  // old value.
  const int e = mc_driver_table.get_ipos ? mc_driver_table.get_ipos(mc, axis, &counts) : ERR_MC_NOT_AVAIL;
  if (logged(e, "pi_dmiCtrl::readPosZEncoder - Error calling mc_get_ipos: %s\n")) return e;
  // The factor brings the axis units to the millimetres that lastPosInUnits expects of this kind:
  // 2 units become 50.8.
  si->lastPos = double(mc_counts_to_units(mc, axis, counts)) * 25.4;
  return 0;
}

// The QDX501 board's two kinds: the CAN DMI node (8) and the TSX motion library (10).
struct Qdx501Calls {
  int (*open)(sysInfo*);
  int (*init)(sysInfo*, uint8_t);
  int (*read)(sysInfo*, double, double*);
  int (*read_acq)(sysInfo*, double, double*, int32_t);
  int (*close)(sysInfo*);
  // Each of these is a format for logged, so it needs its single %s.
  const char *open_line, *init_line, *read_line, *acq_line;
};
// The order is fixed by qdx501_of: entry 0 serves kind 8 and entry 1 serves kind 10.
const Qdx501Calls kQdx501[2] = {
    {pi_qdx501_open, pi_qdx501_init, pi_qdx501_read_pos, pi_qdx501_read_pos_acq, pi_qdx501_close,
     "pi_dmiCtrl::initQdx501 - Error calling pi_qdx501_open: %s\n",
     "pi_dmiCtrl::initQdx501 - Error calling pi_qdx501_init: %s\n",
     "pi_dmiCtrl::readPosQdx501 - Error calling pi_qdx501_read_pos: %s\n",
     "pi_dmiCtrl::readPosAcqArrayQdx501 - Error calling pi_qdx501_read_pos_acq: %s\n"},
    {pi_tsx_qdx501_open, pi_tsx_qdx501_init, pi_tsx_qdx501_read_pos, pi_tsx_qdx501_read_pos_acq, pi_tsx_qdx501_close,
     "pi_dmiCtrl::initTsxQdx501 - Error calling pi_tsx_qdx501_open: %s\n",
     "pi_dmiCtrl::initTsxQdx501 - Error calling pi_tsx_qdx501_init: %s\n",
     "pi_dmiCtrl::readPosTsxQdx501 - Error calling pi_tsx_qdx501_read_pos: %s\n",
     "pi_dmiCtrl::readPosAcqArrayTsxQdx501 - Error calling pi_tsx_qdx501_read_pos_acq: %s\n"},
};
// Any kind but 10 yields the entry of kind 8, so the kind has to be checked before this is called.
const Qdx501Calls& qdx501_of(const sysInfo* si) { return kQdx501[si->posInstrType == 10 ? 1 : 0]; }
bool qdx501_kind(uint32_t kind) { return kind == 8 || kind == 10; }

int init_qdx501(sysInfo* si, uint8_t force) {
  const Qdx501Calls& q = qdx501_of(si);
  if (si->posInstrHandle == -1)
    if (int e = logged(q.open(si), q.open_line)) return e;
  return logged(q.init(si, force), q.init_line);
}

int read_qdx501(sysInfo* si) {
  double mm = 0;
  if (int e = logged(qdx501_of(si).read(si, si->indexAir, &mm), qdx501_of(si).read_line)) return e;
  // The sign applies to the whole reading here, whereas the counting kinds sign each difference as
  // they add it.
  si->lastPos = sign_of(si) * mm;
  return 0;
}

int init_qedmi(sysInfo* si) {
  if (si->posInstrHandle == -1)
    if (int e = logged(pi_qedmi_open(si), "pi_dmiCtrl::initQedmi - Error calling pi_qedmi_open: %s\n")) return e;
  return logged(pi_qedmi_init(si), "pi_dmiCtrl::initQedmi - Error calling pi_qedmi_init: %s\n");
}

// Channel 0: the primary channel, or the mean of the averaged ones.
int read_qedmi(sysInfo* si) {
  double mm = 0;
  if (int e = logged(pi_qedmi_read_pos(si, 0, si->indexAir, &mm),
                     "pi_dmiCtrl::readPosQedmi - Error calling pi_qedmi_read_pos: %s\n"))
    return e;
  si->lastPos = sign_of(si) * mm;
  return 0;
}

// The bus is opened at every initialisation (the driver keeps no handle); a forced reset finds it
// still open when the last close kept it.
int init_usded2(sysInfo* si, uint8_t force_reset) {
  // With a handle present nothing is done, and force_reset is not passed on.
  if (si->posInstrHandle != -1) return 0;
  // Whatever the driver answers, the caller sees ERR_CANT_ACCESS_USDED2; the driver's own code
  // appears only in the log.
  if (int e = pi_usded2_open(si, force_reset)) {
    tb_printf("pi_dmiCtrl::initUsded2 - Error calling pi_usded2_open: %s\n", tb_err_name(e));
    return ERR_CANT_ACCESS_USDED2;
  }
  return 0;
}

int read_usded2(sysInfo* si) {
  double mm = 0;
  if (int e = logged(pi_usded2_pos(si, &mm), "pi_dmiCtrl::readPosUsded2 - Error calling pi_usded2_pos: %s\n"))
    return e;
  si->lastPos = mm;
  return 0;
}

int init_renishaw_stepnet(sysInfo* si, uint8_t force_reset) {
  if (si->posInstrHandle == -1)
    if (int e = logged(pi_renishaw_stepnet_open(si),
                       "pi_dmiCtrl::initRenishawStepnet - Error calling pi_renishaw_stepnet_open: %s\n"))
      return e;
  // The reset flag goes to the init call and not to the open, so it also takes effect when the
  // handle was open already.
  return logged(pi_renishaw_stepnet_init(si, force_reset),
                "pi_dmiCtrl::initRenishawStepnet - Error calling pi_renishaw_stepnet_init: %s\n");
}

int init_stepnet(sysInfo* si, uint8_t force_reset) {
  if (si->posInstrHandle == -1)
    if (int e = logged(pi_stepnet_open(si), "pi_dmiCtrl::initStepnet - Error calling pi_stepnet_open: %s\n"))
      return e;
  return logged(pi_stepnet_init(si, force_reset), "pi_dmiCtrl::initStepnet - Error calling pi_stepnet_init: %s\n");
}

int read_renishaw_stepnet(sysInfo* si) {
  double mm = 0;
  // This interpolator's driver is given the index of air, unlike the plain StepNet one below.
  if (int e = logged(pi_renishaw_stepnet_read_pos(si, si->indexAir, &mm),
                     "pi_dmiCtrl::readRenishawStepnet - Error calling pi_renishaw_stepnet_read_pos: %s\n"))
    return e;
  si->lastPos = mm;
  return 0;
}

int read_stepnet(sysInfo* si) {
  double mm = 0;
  if (int e = logged(pi_stepnet_read_pos(si, &mm), "pi_dmiCtrl::readStepnet - Error calling pi_stepnet_read_pos: %s\n"))
    return e;
  si->lastPos = mm;
  return 0;
}

// Only kinds 7, 8, 10, 11 and 12 receive force_reset; for the rest the flag has no effect. A new
// kind needs a case here, in read_by_kind and, if it holds something open, in closeDmi.
int init_by_kind(sysInfo* si, uint8_t force_reset) {
  switch (si->posInstrType) {
    case 8:
    case 10: return init_qdx501(si, force_reset);
    case 1: return init_pelta(si);
    case 2: return init_qdx(si);
    case 3: return init_heid(si);
    case 4: return init_qedmi(si);
    case 6: return init_z_encoder(si);
    case 7: return init_usded2(si, force_reset);
    case 9: return init_metronics(si);
    case 11: return init_renishaw_stepnet(si, force_reset);
    case 12: return init_stepnet(si, force_reset);
    default: return ERR_NO_ACTIVE_DMI_FOR_INSTR;
  }
}

// Leaves lastPos without the zero taken off; readDev does that, so it is the one to call for a
// finished reading.
int read_by_kind(sysInfo* si) {
  switch (si->posInstrType) {
    case 8:
    case 10: return read_qdx501(si);
    case 1: return read_pelta(si);
    case 2: return read_qdx(si);
    case 3: return read_heid(si);
    case 4: return read_qedmi(si);
    case 6: return read_z_encoder(si);
    case 7: return read_usded2(si);
    case 9: return read_metronics(si);
    case 11: return read_renishaw_stepnet(si);
    case 12: return read_stepnet(si);
    default: return ERR_NO_ACTIVE_DMI_FOR_INSTR;
  }
}

}  // namespace

int pi_pelta_init(sysInfo* si, int32_t* status) {
  *status = 0;
  // The status stays 0 on this path, so a failure shows only in the returned error.
  return uz_pelta_init(si);
}

int pi_pelta_pos(sysInfo* si, int32_t* count, int32_t* status) {
  *status = 0;
  if (si->board_type != kBoardRqi) return ERR_POS_INSTR_READ;
  int32_t valid = 0, error = 0;
  // Not valid outranks error below: valid 0 with error 1 gives status 1, and status 2 needs a
  // nonzero valid.
  if (int e = uz_read_pelta_pos(si, count, &valid, &error)) return e;
  *status = valid == 0 ? 1 : error == 1 ? 2 : 0;
  return 0;
}

int pi_dmiCtrl_initDmi(sysInfo* si, uint8_t force_reset) {
  int e = configured(si) ? init_by_kind(si, force_reset) : ERR_NO_ACTIVE_DMI_FOR_INSTR;
  if (!e) {
    // The reset has to precede the zero reading. readDev subtracts dmiZeroPos, so a zero left from
    // an earlier initialisation would shift the new one.
    si->dmiLastCount = 0;
    si->lastPos = si->dmiZeroPos = 0;
    si->errorDetect = 1;
    // A first reading of 12.5 mm becomes the zero and lastPos goes back to 0; a later reading of
    // 13.0 then gives 0.5. If this reading fails, the whole initialisation fails with it.
    if (zeroed_kind(si->posInstrType) && (e = pi_dmiCtrl_readDev(si)) == 0) {
      si->dmiZeroPos = si->lastPos;
      si->lastPos = 0;
    }
  }
  if (!e) si->dmiInitialized = 1;
  return logged(e, "pi_dmiCtrl_initDmi: %s\n");
}

int pi_dmiCtrl_readDev(sysInfo* si) {
  int e = configured(si) ? read_by_kind(si) : ERR_NO_ACTIVE_DMI_FOR_INSTR;
  // dmiZeroPos stays 0 for kinds that take no zero. Kinds 1 and 2 depend on this: their lastPos is
  // a running sum, and a nonzero zero would come off again at each reading.
  if (!e) si->lastPos -= si->dmiZeroPos;
  return logged(e, "pi_dmiCtrl_readPos: %s\n");
}

int pi_dmiCtrl_readPos(sysInfo* si, int32_t unit, double* position) {
  // Set before any check, so each error return below leaves the caller with kNoValue instead of an
  // old number.
  if (position) *position = kNoValue;
  int e = !configured(si) ? ERR_NO_ACTIVE_DMI_FOR_INSTR : !position ? ERR_BAD_PARAM : 0;
  if (e) return logged(e, "pi_dmiCtrl_readPos: %s\n");
  // A call that has to initialise takes the position initDmi leaves, without a second reading.
  e = si->dmiInitialized ? pi_dmiCtrl_readDev(si) : pi_dmiCtrl_initDmi(si, 0);
  if (!e) *position = pi_dmiCtrl_lastPosInUnits(si, unit);
  return logged(e, "pi_dmiCtrl_readPos: %s\n");
}

int pi_dmiCtrl_getPosAcqArray(sysInfo* si, double* positions, int32_t length, int32_t unit) {
  // The kind is tested before the call table is used, since qdx501_of would give an entry for
  // other kinds too.
  int e = !configured(si) ? ERR_NO_ACTIVE_DMI_FOR_INSTR
          : !positions || length < 1 ? ERR_BAD_PARAM
          : !qdx501_kind(si->posInstrType) ? ERR_DMI_TYPE_CANT_CAPTURE_DURING_ACQ
                                           : 0;
  if (!e) {
    const Qdx501Calls& q = qdx501_of(si);
    e = logged(q.read_acq(si, si->indexAir, positions, length), q.acq_line);
    // Entries equal to DBL_MAX are passed on as they are, so a caller must test for that value
    // before using a position. The others are converted from millimetres and given the sign of the
    // DMI mode.
    if (!e)
      for (int32_t i = 0; i < length; ++i)
        if (positions[i] != DBL_MAX) positions[i] = convert_length_units(positions[i], kMcUnitMillimetres, unit) * sign_of(si);
  }
  return logged(e, "pi_dmiCtrl_getPosAcqArray: %s\n");
}

int pi_dmiCtrl_closeDmi(sysInfo* si, uint8_t keep_open) {
  if (!configured(si)) return logged(ERR_NO_ACTIVE_DMI_FOR_INSTR, "pi_dmiCtrl_closeDmi: %s\n");
  int e = 0;
  // Kinds 1 and 6 have nothing to close and fall to the default. Kind 7's close gives no result to
  // log.
  switch (si->posInstrType) {
    case 2: e = pi_qdx_close(si); break;
    case 3: e = pi_heid_close(si); break;
    case 4: e = pi_qedmi_close(si); break;
    case 7:
      if (!keep_open) pi_usded2_close(si);
      break;
    case 9: e = pi_metronics_close(si); break;
    case 8:
    case 10: e = qdx501_of(si).close(si); break;
    case 11: e = pi_renishaw_stepnet_close(si); break;
    case 12: e = pi_stepnet_close(si); break;
    default: break;
  }
  // Makes the next readPos initialise again, which also resets the zero and the count base.
  // lastPos itself is kept, so get_lastPos still answers after a close.
  si->dmiInitialized = 0;
  // The instrument is no longer initialised whatever its driver answered, and a caller can do
  // nothing more about a failed close: the failure is logged, not passed on.
  if (e) (void)logged(e, "pi_dmiCtrl_closeDmi: %s\n");
  return 0;
}

int pi_dmiCtrl_set_dmiMode(sysInfo* si, int8_t mode) {
  if (!configured(si)) return logged(ERR_NO_ACTIVE_DMI_FOR_INSTR, "pi_dmiCtrl_set_dmiMode: %s\n");
  // Used from the next reading or conversion on. For kinds 1 and 2 the differences already summed
  // in lastPos keep the sign they were added with.
  si->dmiMode = mode;
  return 0;
}

int pi_dmiCtrl_set_indexAir(sysInfo* si, double index) {
  if (!configured(si)) return logged(ERR_NO_ACTIVE_DMI_FOR_INSTR, "pi_dmiCtrl_set_indexAir: %s\n");
  // Kinds 4, 8, 10 and 11 pass the index to their driver at each reading, while kinds 1 and 2 use
  // it only when counts are converted, so there it acts on the whole of lastPos.
  si->indexAir = index;
  return 0;
}

// Gives the stored value without reading the instrument or converting it: counts for kinds 1 and
// 2, millimetres for the other kinds that have a reader.
int pi_dmiCtrl_get_lastPos(sysInfo* si, double* position) {
  int e = !configured(si) ? ERR_NO_ACTIVE_DMI_FOR_INSTR : !position ? ERR_BAD_PARAM : 0;
  if (!e) *position = si->lastPos;
  return logged(e, "pi_dmiCtrl_get_lastPos: %s\n");
}

double pi_dmiCtrl_lastPosInUnits(const sysInfo* si, int32_t unit) {
  if (!configured(si)) return kNoValue;
  // Kinds 1 and 2 use different count conversions, so they cannot share a case. Kind 5 and kinds
  // above 12 get lastPos back unconverted, whatever the unit.
  switch (si->posInstrType) {
    case 1: return dmi_counts_to_length_254(si->lastPos, si->indexAir, si->dmiMode, unit);
    case 2: return dmi_counts_to_length_256(si->lastPos, si->indexAir, si->dmiMode, unit);
    case 5: return si->lastPos;
    default:
      return si->posInstrType <= 12 ? convert_length_units(si->lastPos, kMcUnitMillimetres, unit) : si->lastPos;
  }
}
