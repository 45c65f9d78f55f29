// The align/view and ring/spot switches of the instruments that have them, kept in step with the
// application's two mode controls whichever side changes, the diffuser-disk check, the manual
// shutter's state and the Snap Fringe frame stream. The instrument side is the RQI board's
// registers or the CAN nodes.
#include <algorithm>
#include <cstring>

#include "app/instrument/app_toggles.h"

#include "app/app_access.h"
#include "app/app_cell_values.h"
#include "app/app_instrument_link.h"
#include "app/busy_box.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/align_view.h"
#include "instrument/board_registers.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_wand.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// Carries the align/view and ring/spot modes between the hardware and their selection cells,
// enables or disables the cells that depend on the acquisition mode, and sizes the frame stream.
// The functions ending in match_hw read the hardware into the cell, set_ring_spot_hw_to_match_ctrl
// sends the cell's choice the other way, and user_toggle_align_view drives the hardware first and
// then tells the client applications. An RQI board is reached by its registers, other boards by
// CAN. Nothing is kept between calls: cells and the system record are looked up each time.
constexpr int32_t kAlign = 1, kView = 0, kRing = 0, kSpot = 1;

// A cell of another class counts as missing, so callers need only the one nil test.
SelPC* sel_cell(App* app, const char* ident) {
  ParamCell* c = app_access::cellWithIdent(app, ident);
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c) : nullptr;
}

// The choices start afresh, as wide as the control's label.
void clear_choices(SelPC* cell) {
  cell->clear();
  cell->maxLen(int32_t(std::strlen(cell->labelSTR())));
}

// The driver's answer is dropped and a missing motion controller is passed over, so the indicator
// cannot make a mode change fail.
void av_indicator(App* app, int32_t mode) {
  if (auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).mcInfoPtr())) (void)mc_driver_table.set_align_view_indicator(mc, mode == kAlign);
}

// The instrument's ring/spot position: 0 and the mode, or the error (logged).
int read_rs_mode(sysInfo* si, int32_t* mode) {
  if (si->board_type == kBoardRqi) {
    const int err = uz_rs_mode(si, mode);
    if (err) tb_printf("uz_rs_mode failed: %s\n", tb_err_name(err));
    return err;
  }
  // The CAN call fills a byte, so it goes through a local; on this path an error leaves the
  // caller's mode untouched.
  uint8_t m = 255;
  const int err = can_get_rs_mode(si, &m);
  if (err) tb_printf("can_get_rs_mode failed: %s\n", tb_err_name(err));
  else *mode = m;
  return err;
}

void ring_spot_cell(App* app, int32_t mode) {
  SelPC* cell = sel_cell(app, "P_RING_SPOT_TOGGLE");
  if (!cell) return;
  // Set with the cell's reactions held off, so that showing a mode is not taken for a new choice
  // by the user.
  app_access::without_cell_reactions(app, [&] { cell->selectionKey(mode); });
}

}  // namespace

namespace app_toggles {

void set_align_view_mode_selections(App* app) {
  SelPC* cell = sel_cell(app, "P_ALIGN_VIEW_TOGGLE");
  if (!cell) return;
  clear_choices(cell);
  if (inst_has_align_view(static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr()))) {
    cell->addKeyLabelSTR(kAlign, "Align Mode");
    cell->addKeyLabelSTR(kView, "View Mode");
    // The selection comes from the hardware; if that cannot be read, the two choices stand and no
    // key is set here.
    return set_align_view_ctrl_to_match_hw(app);
  }
  cell->changed();
}

void set_align_view_ctrl_to_match_hw(App* app) {
  SelPC* cell = sel_cell(app, "P_ALIGN_VIEW_TOGGLE");
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!cell || !si || !inst_has_align_view(si)) return;
  int err = 0;
  const int32_t mode = inst_get_av_mode(si, &err);
  // An unreadable mode leaves both the cell and the indicator as they were, so they are not set
  // apart from each other.
  if (err) return;
  cell->selectionKey(mode);
  av_indicator(app, mode);
}

void set_align_view_ctrl_to(App* app, int32_t mode) {
  SelPC* cell = sel_cell(app, "P_ALIGN_VIEW_TOGGLE");
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!cell || !si || !inst_has_align_view(si) || (mode != kAlign && mode != kView)) return;
  // On an RQI board this sets only the camera's mode; the switch itself is moved by uz_set_av_mode
  // in user_toggle_align_view. On CAN the mode command itself is sent. The cell and indicator
  // follow only if that worked.
  const int err = si->board_type == kBoardRqi ? pl_set_av_camera_mode(si, mode) : can_set_av_mode(si, mode);
  if (err) return;
  av_indicator(app, mode);
  cell->selectionKey(mode);
}

// Clients are asked by selector, so one that does not know setAlignViewCtrlTo: is skipped.
// Hardware of another class than InstrHw has no client list here, yet the video monitor is still
// reset.
void set_all_align_view_ctrls_to(App* app, int32_t mode) {
  rt::Object* hw = app_access::instrumentLink(app).hardware();
  if (!hw) return;
  if (hw->isKindOf(InstrHw::staticClass()))
    if (rt::OrdCltn* apps = static_cast<InstrHw*>(hw)->clientApps())
      for (uint32_t i = 0; i < apps->size(); ++i)
        if (rt::Object* a = apps->at(int(i)); a && a->respondsTo(rt::sel<"setAlignViewCtrlTo:">))
          a->perform(rt::sel<"setAlignViewCtrlTo:">, mode);
  app_access::resetVideoMonitor(app);
}

void user_toggle_align_view(App* app) {
  SelPC* cell = sel_cell(app, "P_ALIGN_VIEW_TOGGLE");
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!cell || !si || !inst_has_align_view(si)) return;
  int err = 0;
  const int32_t now = inst_get_av_mode(si, &err);
  if (err) return app_access::tberrNum(app, err);
  // Worked out from the hardware and not from the cell, so a cell out of step cannot mislead the
  // toggle: hardware at align (1) goes to view (0) whatever the cell shows.
  const int32_t next = now == kAlign ? kView : kAlign;
  {
    StatusBox box(next == kView ? " Switching to View Mode. " : " Switching to Align Mode. ");
    if (si->board_type == kBoardRqi) {
      err = uz_set_av_mode(si, next, 1);
      // The camera follows only after the board has accepted the mode. An error in either step
      // skips the update of the controls below and is reported once the status box has gone.
      if (!err) err = pl_set_av_camera_mode(si, next);
    } else {
      err = can_set_av_mode(si, next);
    }
    if (!err) {
      set_all_align_view_ctrls_to(app, next);
      app_access::resetVideoMonitor(app);
      av_indicator(app, next);
    }
  }
  if (err) app_access::tberrNum(app, err);
}

// Unlike the align/view list, this one reads no mode and sets no selection; it only offers the
// choices, or none where the instrument cannot select.
void set_ring_spot_mode_selections(App* app) {
  SelPC* cell = sel_cell(app, "P_RING_SPOT_TOGGLE");
  if (!cell) return;
  clear_choices(cell);
  if (inst_can_select_ring_spot(static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr()))) {
    cell->addKeyLabelSTR(kRing, "Ring Mode");
    cell->addKeyLabelSTR(kSpot, "Spot Mode");
  }
}


void set_ring_spot_ctrl_to(App* app, int32_t mode) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!sel_cell(app, "P_RING_SPOT_TOGGLE") || !si || !inst_can_select_ring_spot(si) || (mode != kRing && mode != kSpot))
    return;
  return ring_spot_cell(app, mode);
}

void set_ring_spot_ctrl_to_match_hw(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  // Asks whether the instrument has ring/spot at all, not whether it can select it as the
  // neighbouring functions do, so the position is read even where it cannot be chosen.
  if (!sel_cell(app, "P_RING_SPOT_TOGGLE") || !si || !inst_has_ring_spot(si)) return;
  int32_t mode = 255;
  if (read_rs_mode(si, &mode)) return;
  return ring_spot_cell(app, mode);
}

void set_ring_spot_hw_to_match_ctrl(App* app) {
  SelPC* cell = sel_cell(app, "P_RING_SPOT_TOGGLE");
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!cell || !si || !inst_can_select_ring_spot(si)) return;
  const int32_t k = cell->selectionKey();
  // A cell without a valid selection sends nothing to the hardware.
  if (k != kRing && k != kSpot) return;
  int32_t now = 255;
  if (int err = read_rs_mode(si, &now)) return app_access::tberrNum(app, err);
  // A switch already in place is not driven again: with the cell at spot (1) and the hardware
  // reading 1, no status box appears and no command goes out.
  if (now == k) return;
  int err = 0;
  {
    StatusBox box(k == kSpot ? " Switching to Spot Mode. " : " Switching to Ring Mode. ");
    err = si->board_type == kBoardRqi ? uz_set_rs_mode(si, k, 1) : can_set_rs_mode(si, k, 1);
  }
  if (err) app_access::tberrNum(app, err);
}

int32_t check_diffuser_disk_speed(App* app) {
  ParamCell* cell = app_access::cellWithIdent(app, "P_CHECK_DIFF_DISK_SPEED");
  // A cell that does not answer "state" also gives 1.
  return cell && cell->respondsTo(rt::sel<"state">) ? int32_t(cell->perform(rt::sel<"state">).integer()) : 1;
}

// Phase and Snap Fringe measurements take no averaged intensity frames.
void set_intens_avg_ctrl_status(App* app) {
  ParamCell* c = app_access::cellWithIdent(app, "P_INTENS_AVG_CNT");
  if (!c || !c->isKindOf(NumPC::staticClass())) return;
  constexpr int32_t kPhase = 0, kSnapFringe = 8;
  const int32_t mode = app_cells::keyOf(app, "P_ACQUISITION_MODE");
  auto* count = static_cast<NumPC*>(c);
  if (mode != kPhase && mode != kSnapFringe) count->enable();
  else count->disable();
}

// Only the instruments of system types 23 and 26 let the user set the shutter, and only in Snap
// Fringe mode unless the diagnostic option allows it: elsewhere the camera takes whole frames.
void set_manual_shutter_status(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  ParamCell* c = app_access::cellWithIdent(app, "P_MANUAL_SHUTTER");
  if (!si || !c || !c->isKindOf(NumPC::staticClass())) return;
  // Leaves before any command, so on other system types and with camera type 12 neither the cell
  // nor the shutter is touched.
  if ((si->system_type != kSystemRqiCan && si->system_type != kSystemOtherCan26) || si->cameraType == 12) return;
  constexpr int32_t kSnapFringe = 8;
  auto* cell = static_cast<NumPC*>(c);
  const bool allowed = app_cells::keyOf(app, "P_ACQUISITION_MODE") == kSnapFringe ||
                       (startupSettings.diagnosticOptions & kDiagManualShutter) != 0;
  // Losing permission also resets the shutter to 100, so a value entered in Snap Fringe mode does
  // not stay in force after the cell is disabled.
  if (allowed && camera_has_manual_shutter(si)) {
    cell->enable();
  } else {
    (void)fg_set_manual_shutter(si, 100);
    cell->disable();
  }
}

// Averaged Snap Fringe frames are grabbed in the viewing mode's pixels over the measuring mode's
// undersampled window; one frame needs no stream, and any other mode gives its memory back.
void resize_frame_stream(App* app, fbmat& f) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  constexpr int32_t kSnapFringe = 8;
  int err = 0;
  if (app_cells::keyOf(app, "P_ACQUISITION_MODE") == kSnapFringe && si && si->frameGrabberType != 0) {
    const int32_t n = int32_t(app_cells::numberOf(app, "P_PHASE_AVG_CNT"));
    // With a count below 2 in this mode an existing stream is neither resized nor freed; freeing
    // happens only in the branch below.
    if (n >= 2) {
      // A slot outside 0 to 5 falls back to 0, which keeps the indexes below in range: view slot 2
      // reads modeParams entries 8 and 14.
      const int view = si->liveModeSlot >= 0 && si->liveModeSlot < 6 ? si->liveModeSlot : 0;
      const int meas = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
      // At least 1, since the window sizes are divided by it. The division drops the remainder:
      // 1001 pixels at a subsample of 2 give 500.
      const int under = std::max<int>(1, si->acqSubsample);
      f.elem_size = si->modeParams[6 + view];
      f.elem_res = si->modeParams[12 + view];
      const windowInfo w{0, 0, int16_t(si->modeSizes[meas][0] / under), int16_t(si->modeSizes[meas][1] / under)};
      err = dm_resize_fbmat(&f, &w, n, 0);
    }
  } else if (f.matrix || f.blocks) {
    // Reached too in Snap Fringe mode when there is no system record or the grabber type is 0; a
    // stream that holds nothing is skipped.
    dm_free_fbmat(&f);
  }
  if (err) app_access::tberrNum(app, err);
}

}  // namespace app_toggles
