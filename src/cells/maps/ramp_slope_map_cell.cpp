/*
 * Builds the map cell for a phase scan's ramp slope angles, derives a slope scale factor from the
 * map's mean, and applies that factor to the instrument's ramp table. The button runs
 * userAdjustRampSlope, which calls execAdjustRampSlope and shows any text it returns. That method
 * checks its preconditions, settles the factor, changes the current ramp and, if wanted, its
 * relatives, and writes the configuration file last. Each ramp's record is put in a TouchedRamps
 * list before the ramp is changed, so that a failure at any later step can put the table back.
 */
#include "cells/maps/ramp_slope_map_cell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_registers.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_table.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "results/numeric/map_results.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/base_layer.h"
#include "views/params/bool_pc.h"
#include "cells/message_codes.h"

// The selector names given here are the ones the buttons and other callers perform, so renaming a
// method's string means changing its button in masterModelNew too.
TS_CLASS(RampSlopeMatDC, AcqMapDC, TS_MATDC_DESC "d", rt::Archivable::yes, TS_FIELDS(scale_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("userAdjustRampSlope", userAdjustRampSlope),
         TS_OP("execAdjustRampSlope:", execAdjustRampSlope));

namespace {

constexpr int32_t kMicroradians = 34;
constexpr int32_t kMsgNoSlopeData = 845, kMsgNoRampData = 819, kMsgNoRampDir = 142, kMsgNotDerivedPhaseRamp = 773;
constexpr int32_t kPhaseScanRamp = 17;  // the FDA Res Phase ramp
// The first two bound every factor applied to the current ramp. The third is how close to 1 an
// entered factor may be and still count as no change: 1.00005 ends the command without touching a
// ramp.
constexpr double kLowestFactor = 0.8, kHighestFactor = 1.2, kNoChange = 0.0001;

// A phase-scan ramp derived at load time from a ramp data file.
bool derived_phase_ramp(const rampInfo& e) { return e.hdr.rampType == kPhaseScanRamp && e.fileName[0] == '+'; }

// Raises the abort flag together with creating the text, so it belongs on failure paths only; a
// declined dialog returns null instead.
rt::CharString* message(int32_t number) {
  userAbortFlag = 1;
  return rt::make<rt::CharString>(messageText(number));
}

// The ramps an adjustment changed, with their records before it: put back as they were when the
// adjustment fails part way.
class TouchedRamps {
 public:
  explicit TouchedRamps(sysInfo* si) : si_(si) {}
  // Must be called before the ramp is changed, since it copies the header and slot as they are at
  // that moment.
  void keep(int index) { kept_.push_back({index, si_->rampTable[index].hdr, si_->rampTable[index].slot}); }
  void restore() {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      rampInfo& e = si_->rampTable[it->index];
      // Has to be worked out before the header is put back, because afterwards the two update
      // rates would be equal and the instrument would keep the new clock.
      const bool rateSent = e.slot != kRampNoSlot && e.slot == it->slot && e.hdr.updateRate != it->hdr.updateRate;
      e.hdr = it->hdr;
      // A ramp the instrument still holds was given the new drive clock: it gets the old one back.
      // A ramp the adjustment took off the instrument stays off and is loaded again when used.
      if (rateSent) (void)uz_ramp_update_rate(si_, e.slot, e.hdr.updateRate);
    }
    // Emptied so that a second call to restore does nothing.
    kept_.clear();
  }

 private:
  struct Kept {
    int index;
    rr_ramp_hdr_t hdr;
    uint8_t slot;
  };
  sysInfo* si_;
  std::vector<Kept> kept_;
};

// The factor the user enters, starting from f; no value (cancelled, or no number) is not below
// the largest double.
double ask_factor(double f) {
  NumField* field = NumField::descrSTRNumberMinMax("slope scale factor", f, kLowestFactor, kHighestFactor);
  // Without a field the result is the same as a cancelled entry, and the caller leaves the ramps
  // alone.
  if (!field) return DBL_MAX;
  // Flat on the 3-D background with a yellow border, as the program's other flat entry boxes.
  field->looks3D(0);
  field->borderWidth(5);
  if (stdBackground3D) field->insideColor(stdBackground3D);
  if (stdYellow) field->borderColor(stdYellow);
  if (BaseLayer* desk = BaseLayer::current()) field->outsideCenter(desk->displayCenter());
  // A key still queued from before must not end the entry.
  EventQ::flush();
  field->edit();
  // Read before the field is freed on the next line.
  const double v = field->wasEscaped() ? DBL_MAX : field->asDouble();
  field->free();
  return v;
}

}  // namespace

RampSlopeMatDC* RampSlopeMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // The cast relies on cls, when given, being this class or one derived from it.
  auto* c = static_cast<RampSlopeMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Ramp Slope Map")->identSTR("D_RAMP_SLOPE_MAT");
  c->dataSelector(rt::sel<"rampSlopeMatPtr">)->dataValidSelector(rt::sel<"rampSlopeDataValid">);
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->addActuator(new_button("B_ADJUST_RAMP_SLOPE", "Adjust Ramp Slope", c, rt::sel<"userAdjustRampSlope">));
  c->addActuator(new_button("B_SAVE_DATA", "Save Data", c, rt::sel<"saveData">));
  NumDC* scale = new_result(NumDC::staticClass(), model, 0, nullptr);
  scale->labelSTR("Scale Factor")->identSTR("D_SCALE_FACTOR");
  scale->menuKey(3);
  scale->dataType('d');
  scale->defaultWidth(7)->defaultPrec(4);
  // The result cell is given the address of the member, which processed() rewrites for new data.
  scale->dataPtr(&c->scale_);
  add_acq_map_children(c, model, lateral, kMicroradians, angle,
                       {new_result(AvgHtDC::staticClass(), model, kMicroradians, angle),
                        new_result(RmsDC::staticClass(), model, kMicroradians, angle),
                        new_result(NpDC::staticClass(), model, 0, nullptr), scale});
  return c;
}

// The mean is in microradians, so 1e-6 turns it into radians. A mean of 31416 gives 1 - 0.062832 /
// 3.14159, about 0.98, and a mean of 0 gives 1, which leaves the slope as it is.
void RampSlopeMatDC::processed() { scale_ = 1 - 2e-6 * peakvalInfoPtr()->mean / std::numbers::pi; }

RampSlopeMatDC* RampSlopeMatDC::userAdjustRampSlope() {
  rt::CharString* text = nullptr;
  {
    BusyCursor busy;
    text = execAdjustRampSlope(0);
  }
  // Null covers both a finished and a declined adjustment, so neither shows anything.
  if (!text) return this;
  if (rt::Object* app = masterModel()) {
    app->perform(rt::sel<"errorNum:">, -1);
    app->perform(rt::sel<"errorMessage:">, text);
  }
  text->free();
  return this;
}

rt::CharString* RampSlopeMatDC::execAdjustRampSlope(double f) {
  rt::Object* app = masterModel();
  auto* si = app && app->respondsTo(rt::sel<"sysInfoPtr">) ? static_cast<sysInfo*>(app->perform(rt::sel<"sysInfoPtr">).ptr())
                                                            : nullptr;
  // The checks run from the instrument to the data, the current ramp, the directory and the kind
  // of ramp, and the first that fails decides the message. Nothing has been changed up to here.
  if (!si || si->board_type == kBoardNone) return message(kMsgNoInstrument);
  if (!dataValid()) return message(kMsgNoSlopeData);
  const int current = si->rampIndex;
  if (!si->rampTable || current < 0 || current >= si->rampCount || si->rampTable[current].slot == kRampNoSlot ||
      !si->rampTable[current].points)
    return message(kMsgNoRampData);
  // A directory that is named but cannot be reached could take no configuration file either.
  const char* dir = tb_get_ramps_dir();
  if (!dir || !u_dir_status(dir)) return message(kMsgNoRampDir);
  const char* cfgName = si_ramp_config_name(si);
  if (!si->rampCfgUsed || !cfgName || !*cfgName || !derived_phase_ramp(si->rampTable[current]))
    return message(kMsgNotDerivedPhaseRamp);

  if (f <= 0) f = scale_;
  const bool dialogs = interactiveMode != 0;
  if (dialogs) {
    f = ask_factor(f);
    // Written as a negated comparison so that a value that is not a number also ends the command,
    // as a cancelled entry does.
    if (!(f < DBL_MAX) || std::fabs(f - 1) < kNoChange) return nullptr;
  }
  // Also bounds a computed or passed factor, which has not gone through the entry field: 1.5
  // becomes 1.2.
  f = std::clamp(f, kLowestFactor, kHighestFactor);
  const float slope = si->rampTable[current].hdr.rampSlope;
  // The slope wanted for the current ramp, kept because the table's own value changes below and
  // the other ramps are brought to this same slope.
  const float s = float(f * slope);
  if (dialogs &&
      !Dialog::decideSprintf(nullptr,
                             " Current slope is  %8.4f nm/frame \n New slope will be %8.4f nm/frame \n Do you want to "
                             "make the change ? ",
                             double(slope), double(s)))
    return nullptr;

  TouchedRamps touched(si);
  // Every failure after this point must leave through here, or the ramps already changed would
  // keep their new slopes.
  auto failed = [&](int err) {
    touched.restore();
    return message(errorNumToMessage(err));
  };
  touched.keep(current);
  if (int err = rr_adjust_ramp_slope(si, current, f)) return failed(err);
  // Without dialogs the change goes to all matching ramps. Answering no still keeps the current
  // ramp's change and writes the file.
  const bool all = !dialogs || Dialog::decideSTR(nullptr,
                                                 " Apply the change to all phase scan ramps \n using the same filter "
                                                 "and objective ? ");
  if (all) {
    const rr_ramp_hdr_t& h = si->rampTable[current].hdr;
    for (int i = 0; i < si->rampCount; ++i) {
      const rampInfo& e = si->rampTable[i];
      if (i == current || !derived_phase_ramp(e) || e.hdr.wavelenSelect != h.wavelenSelect || e.hdr.objMag != h.objMag)
        continue;
      touched.keep(i);
      // Each ramp gets its own factor so that all end at the same slope. With a current slope of
      // 100 and a factor of 0.98, s is 98, and a ramp at 96 is scaled by 98 / 96, about 1.0208.
      if (int err = rr_adjust_ramp_slope(si, i, s / e.hdr.rampSlope)) return failed(err);
    }
  }
  const std::string path = (std::filesystem::path(dir) / cfgName).string();
  if (int err = rr_write_ramp_config(si, path.c_str())) return failed(err);
  return nullptr;
}
