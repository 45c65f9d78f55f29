// The script interface's operations on the displacement-measuring interferometer: resetting it,
// its type, mode and index of air, the gauge's DMI scale, a position in a length unit, the
// positions captured by the last acquisition, and the live read-out.
#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/script/app_script_call.h"
#include "core/sys_info.h"
#include "hardware/dmi_ctrl.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/unit_text.h"

namespace script_ops {
namespace {

// Each operation first settles its arguments and then works on the control that dmiOf finds.
// dmiAccess builds on dmiOf for the operations that need an initialised control with its record,
// while the scale pair goes to the gauge's record instead. A helper that fails has already put its
// text into the call, so its caller just returns 1 and adds no message.
constexpr const char* kNoDmiAccess = " This application type does not allow access to a DMI. ";

// The kind is tested before the cast, and a null app ends in the same failure text. Nothing is
// initialised here.
DmiCtrl* dmiOf(const Call& call, App* app) {
  rt::Object* d = app ? app_access::dmiCtrl(app) : nullptr;
  if (!d || !d->isKindOf(DmiCtrl::staticClass())) return call.fail(kNoDmiAccess), nullptr;
  return static_cast<DmiCtrl*>(d);
}

// The DMI control, initialised, with its instrument record; nil after the failure text.
DmiCtrl* dmiAccess(const Call& call, App* app) {
  DmiCtrl* d = dmiOf(call, app);
  if (!d || !interferometerHw(call, app)) return nullptr;
  // The status of initDmi is dropped, and the record tested next decides the outcome. getDmiType
  // follows that pointer without a test of its own, so it depends on this check.
  if (!d->isInitialized()) (void)d->initDmi();
  if (!d->sysInfoPtr()) return call.fail(" There is no active DMI for this instrument. "), nullptr;
  return d;
}

int messageFailure(const Call& call, int32_t message) { return message ? call.fail(messageText(message)) : 0; }

// A length unit named by the script: its code, or 0 after the failure text.
int32_t lengthUnit(const Call& call, const char* text) {
  if (!text || !*text) return call.fail(" Missing unit specification "), 0;
  const int32_t code = lookup_unit_text(text);
  if (code <= 0) return call.failf(" Unknown unit specification '%s' ", text), 0;
  // Codes 11 to 22 pass; a known unit with code 10 or 23 is refused as incompatible. As 0 is never
  // an accepted code, it can stand for failure.
  if (code < 11 || code > 22)
    return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text, "Meters"), 0;
  return code;
}

int resetDmi(const Call& call) {
  App* app = sessionApp(call);
  int32_t force = 1;
  if (!app || !call.integer(1, &force)) return call.malformed();
  // dmiOf rather than dmiAccess, which would initialise a closed control before the forced reset
  // below could begin.
  DmiCtrl* d = dmiOf(call, app);
  if (!d) return 1;
  userAbortFlag = 0;
  if (force) {
    d->forceReset(1);
    d->closeDmi();
  }
  const int32_t message = d->initDmi();
  // The flag is lowered whether or not initDmi succeeded, so it does not stay raised after a
  // failed reset.
  d->forceReset(0);
  return messageFailure(call, message);
}

int getDmiType(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* out = call.arg(2, 'T');
  if (!app || !out || out->i < 1) return call.malformed();
  char* text = static_cast<char*>(out->p);
  // Emptied before the DMI is reached, so a later failure leaves an empty string; the size of at
  // least 1 leaves room for the terminator.
  text[0] = '\0';
  DmiCtrl* d = dmiAccess(call, app);
  if (!d) return 1;
  const int32_t type = d->sysInfoPtr()->posInstrType;
  // A type outside 0 to 12 leaves the text empty and the call still succeeds. A longer name is
  // cut: a size of 8 keeps 7 characters.
  if (type >= 0 && type <= 12) std::snprintf(text, size_t(out->i), "%s", si_pos_instr_name(type));
  return 0;
}

int setDmiMode(const Call& call) {
  App* app = sessionApp(call);
  int32_t mode = 0;
  double index = 0;
  if (!app || !call.integer(1, &mode) || !call.real(2, &index)) return call.malformed();
  DmiCtrl* d = dmiAccess(call, app);
  if (!d) return 1;
  if (mode != 1 && mode != 2) return call.fail(" DMI mode must be 1 or 2 ");
  // Both values are checked before either is stored, so a refused call changes neither. An index
  // of exactly 0 is accepted.
  if (index < 0) return call.fail(" Invalid index of air ");
  userAbortFlag = 0;
  // Script mode 1 is stored as 24 and mode 2 as 25.
  d->dmiMode(int8_t(mode == 1 ? 24 : 25));
  d->indexAir(index);
  return 0;
}

// The gauge's own record, nil after the failure text.
ftpInfo* gaugeRecord(const Call& call, App* app) {
  if (!interferometerHw(call, app)) return nullptr;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !si->ftp) return call.fail(" Active instrument is not an FTP. "), nullptr;
  return si->ftp;
}

int getDmiScale(const Call& call) {
  return answerReal(call, 1, [&](App* app, double* v) {
    ftpInfo* ftp = gaugeRecord(call, app);
    return ftp && (*v = ftp->dmiScale, true);
  });
}

int setDmiScale(const Call& call) {
  return setInRange(call, 1.5, 2.5, [&](App* app) -> double* {
    ftpInfo* ftp = gaugeRecord(call, app);
    // The address of the record's own field is handed over, the same field getDmiScale reads.
    return ftp ? &ftp->dmiScale : nullptr;
  });
}

int getDmiPosition(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(2, 'R');
  if (!app || !result) return call.malformed();
  *static_cast<double*>(result->p) = 0;
  DmiCtrl* d = dmiAccess(call, app);
  if (!d) return 1;
  const int32_t unit = lengthUnit(call, call.text(1));
  if (!unit) return 1;
  userAbortFlag = 0;
  // On a failed reading the result keeps the 0 set above.
  if (int32_t message = d->readPos()) return messageFailure(call, message);
  *static_cast<double*>(result->p) = d->lastPosInUnits(unit);
  return 0;
}

// getdmiposacq(values, unit): every element is "no value" until the positions are read.
int getDmiAcqPositions(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* values = call.arg(2, 'P');
  int32_t count = 0;
  if (!app || !values || !call.integer(3, &count) || count < 0 || count > values->i) return call.malformed();
  auto* v = static_cast<double*>(values->p);
  // Only the first count elements are filled: with a count of 3 in an array of 10, the other 7
  // stay untouched.
  for (int32_t k = 0; k < count; ++k) v[k] = DBL_MAX;
  if (!app_access::instrumentLink(app).hardware()) return call.fail(" There is no active instrument. ");
  DmiCtrl* d = dmiOf(call, app);
  if (!d) return 1;
  const int32_t unit = lengthUnit(call, call.text(1));
  if (!unit) return 1;
  return messageFailure(call, d->readPosAcqArray(v, count, unit));
}

int readDmi(const Call& call) {
  App* app = sessionApp(call);
  const char* prompt = call.text(1);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  DmiCtrl* d = dmiAccess(call, app);
  if (!d) return 1;
  userAbortFlag = 0;
  const int32_t message = d->trackMotionPrompted(prompt);
  // Done after a failed tracking too, which is why the message is kept first and reported last.
  app_access::resetVideoMonitor(app);
  return messageFailure(call, message);
}

}  // namespace

const Operation kDmiOperations[] = {
    {"tqs_reset_dmi", resetDmi},
    {"tqs_get_dmi_type", getDmiType},
    {"tqs_set_dmi_mode", setDmiMode},
    {"tqs_get_dmi_scale", getDmiScale},
    {"tqs_set_dmi_scale", setDmiScale},
    {"tqs_get_dmi_position", getDmiPosition},
    {"tqs_get_dmi_acq_positions", getDmiAcqPositions},
    {"tqs_read_dmi", readDmi},
};
const size_t kDmiOperationCount = sizeof kDmiOperations / sizeof kDmiOperations[0];

}  // namespace script_ops
