// The pattern the application runs while no pattern editor answers for one: the pattern file
// last loaded, else a new rectangular pattern on the application's stage (4 x 4 positions 10 mm
// apart from the stage's origin, measuring at each when an instrument is present), run from its
// start or continued where an interrupted run stopped.
#include <algorithm>
#include <map>
#include <string>

#include "app/app.h"
#include "app/app_asks.h"
#include "app/app_cell_values.h"
#include "app/app_pattern_host.h"
#include "app/engine/app2.h"
#include "app/pattern/sc_pattern_editor.h"
#include "hardware/stage_control.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/motion/pattern_align.h"
#include "instrument/motion/pattern_file.h"
#include "instrument/overlay_gc.h"
#include "instrument/video_overlay.h"
#include "core/sys_info.h"
#include "model/startup/error_text.h"
#include "app/script/app_script_runners.h"
#include "model/startup/abort_check.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/layer.h"
#include "runtime/char_string.h"
#include "units/unit_functions.h"

bool app_pattern_origin_on_stage(const ScFreePos& o, const ScPatStage& st, float* out) {
  for (int s = 0; s < kScSlots; ++s) out[s] = kScNotSet;
  if (!sc_is_set(o.coords[SC_X])) return false;
  const auto len = [&](float v) {
    return o.linUnit && o.linUnit != st.linUnit ? float(convert_length_units(v, o.linUnit, st.linUnit)) : v;
  };
  const auto ang = [&](float v) { return o.angUnit && o.angUnit != 33 ? float(convert_angle_units(v, o.angUnit, 33)) : v; };
  out[SC_X] = len(o.coords[SC_X]);
  if (sc_is_set(o.coords[SC_Y])) {
    out[SC_Y] = len(o.coords[SC_Y]);
    if (st.coordSys == SC_POLAR) sc_cart_to_polar(out, out, 0);
  } else {
    out[SC_T] = sc_is_set(o.coords[SC_T]) ? ang(o.coords[SC_T]) : 0;
    if (st.coordSys != SC_POLAR) sc_polar_to_cart(out, out);
  }
  return true;
}

namespace {

// The alignment's dialogs, moves and reads on the application's stage; the align operation is
// the application's setting.
class AppAlignHost : public ScAlignHost {
 public:
  AppAlignHost(App* app, SCMgr* sc, float* origin, SCPatternEditor* editor)
      : app_(app), sc_(sc), origin_(origin), editor_(editor) {}
  // The editor's question operations when there is an editor, the same boxes without one.
  int query(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3) override {
    return editor_ ? editor_->userQueryFirstSecondThird(text.c_str(), b1.c_str(), b2.c_str(), b3.c_str())
                   : app_user_query(text, b1, b2, b3);
  }
  int notice(const std::string& text, const std::string& b1, const std::string& b2) override {
    return editor_ ? editor_->userQueryFirstSecond(text.c_str(), b1.c_str(), b2.c_str()) : app_user_notice(text, b1, b2);
  }
  bool yesNo(const std::string& text) override {
    return (editor_ ? editor_->userQuery(text.c_str()) : app_user_query(text, "", "", "")) == 1;
  }
  std::string operate(bool* aborted) override {
    userAbortFlag = 0;
    std::string text;
    switch (app_cells::keyOf(app_, "P_ALIGN_PAT_OPERATION")) {
      case 1: app_->measure(); break;
      case 2: text = runScript(app_cells::textOf(app_, "P_ALIGN_PATTERN_SCRIPT_FILE")); break;
      default: break;
    }
    *aborted = userAbortFlag != 0;
    return text;
  }
  // The generic alignment shows a cross at the centre of the live video while the user looks for
  // each position; false when the overlay cannot be drawn on.
  bool showCross() {
    sysInfo* si = sc_->stageInfo().si;
    if (!si) return true;
    int16_t size[2] = {0, 0};
    pl_get_live_size(si, size);
    const liveDisplay camera{size[0], size[1], 1};
    gc_ = em_new_gc(EM_TRANSFORM_NONE, &camera);
    if (!gc_) return false;
    si_ = si;
    return true;
  }
  ~AppAlignHost() override {
    if (!gc_) return;
    em_free_gc(gc_);
    app_->resetVideoMonitor();
  }
  std::string moveTo(ScAlignPt p) override {
    if (gc_) {
      flt_pnt2 origin{}, extent{};
      em_get_origin(gc_, &origin);
      em_get_size(gc_, &extent);
      const float arm = std::min(extent.x, extent.y) / 4;
      (void)em_cross(gc_, flt_pnt2{origin.x + extent.x / 2, origin.y + extent.y / 2}, flt_pnt2{arm, arm}, 255);
      si_->videoMonitorUsed |= kOverlayCrosses;
    }
    float c[kScSlots];
    for (float& v : c) v = kScNotSet;
    c[SC_X] = float(p.x);
    c[SC_Y] = float(p.y);
    std::string text = app_asks::taken(sc_->gotoCoordsAxesMask(c, 3u));
    if (text.empty()) text = app_asks::taken(sc_->waitForStop());
    return text;
  }
  std::string read(ScAlignPt* p) override {
    float c[kScSlots];
    for (float& v : c) v = kScNotSet;
    std::string text = app_asks::taken(sc_->getCoordsIntoAxesMask(c, 3u));
    if (text.empty()) *p = ScAlignPt{c[SC_X], c[SC_Y]};
    return text;
  }
  void gotoOrigin() override {
    if (const std::string text = moveTo(ScAlignPt{origin_[SC_X], origin_[SC_Y]}); !text.empty())
      Dialog::confirmErrorSTR(Dialog::staticClass(), text.c_str());
  }
  std::string setOrigin() override {
    ScAlignPt p;
    std::string text = read(&p);
    if (text.empty()) {
      newOrigin = true;
      origin_[SC_X] = float(p.x);
      origin_[SC_Y] = float(p.y);
    }
    return text;
  }
  void openEditor() override { app_->openSCPatternEditor(); }
  bool newOrigin = false;

 private:
  std::string runScript(const std::string& path) {
    char captured[kScriptTextSize] = {};
    double status = 0;
    if (tqs_run_script(app_, path.c_str(), 0, captured, &status, nullptr, 0) == 0) {
      char text[kScriptTextSize] = {};
      if (captured[0]) tqs_format_error_text(captured, text);
      return text[0] ? std::string(" Align pattern script fatal error. \n") + text : " Align pattern script fatal error. ";
    }
    return sc_align_script_result_text(status);
  }

  App* app_;
  SCMgr* sc_;
  float* origin_;
  SCPatternEditor* editor_;
  overlayGc* gc_ = nullptr;
  sysInfo* si_ = nullptr;
};

// The run names a position by its own point; the client keeps its statuses by map cell, which
// differs for a grid whose origin is not its upper left corner.
void hear_statuses(AppPatternHost& host, AppPatternState& p) {
  if (!p.statusHook) return;
  host.statusHook = [&p](int32_t col, int32_t row, char status) {
    const uint32_t mp = sc_pat_pos_pt_to_map_pt(p.desc, sc_grid_pt(uint32_t(col), uint32_t(row)));
    p.statusHook(int32_t(sc_grid_col(mp)), int32_t(sc_grid_row(mp)), status);
  };
}

std::map<const App*, AppPatternState>& stand_ins() {
  static std::map<const App*, AppPatternState> m;
  return m;
}

}  // namespace

namespace {
// A pattern run is an unattended sequence of measurements, as an automatic sequence is: for its
// length nobody is there to answer, so the acquisition's informational boxes stay closed and the
// steps that would ask or show progress skip it. A run inside a sequence or a quiet acquisition
// leaves their flags as it found them.
class PatternRunSequenceFlag {
 public:
  PatternRunSequenceFlag() : sequenceWas_(App::sequenceRunning), quietWas_(App2::quietFlag) {
    App::sequenceRunning = 1;
    App2::quietFlag |= 1;
  }
  ~PatternRunSequenceFlag() {
    App::sequenceRunning = sequenceWas_;
    App2::quietFlag = quietWas_;
  }
  PatternRunSequenceFlag(const PatternRunSequenceFlag&) = delete;
  PatternRunSequenceFlag& operator=(const PatternRunSequenceFlag&) = delete;

 private:
  int32_t sequenceWas_;
  int32_t quietWas_;
  StageControlScope stage_;
};
}  // namespace

rt::CharString* app_pattern_run(App* app, SCMgr* sc, AppPatternState& p, bool continuing, const AppPatternCheck& check) {
  if (!sc) return nullptr;
  const PatternRunSequenceFlag sequence;
  if (p.desc.type == SC_PAT_NONE) {
    p.desc.type = SC_PAT_RECT;
    app_pattern_set_defaults(p.setup, sc, sc->getLinUnit(), sc->getAngUnit());
  }
  if (continuing && p.posAryIndex < 0) return rt::make<rt::CharString>(" The pattern has not been run \n or it has completed. ");
  // A run, like a continuation and every retry pass, starts only on a stage that is ready, with
  // the origin set and every position within reach; a refused run leaves its pattern as it was.
  if (check) {
    if (std::string why = check(); !why.empty()) return rt::make<rt::CharString>(why);
  }
  if (!continuing) {
    p.posAryIndex = -1;
    p.statuses.clear();
  }
  PatternRunSettings s;
  s.type = p.desc.type;
  s.operation = p.desc.operation;
  s.prompt = p.desc.prompt;
  s.failureAction = p.desc.failureAction;
  s.pauseBefore = p.desc.pauseBefore;
  s.pauseAfter = p.desc.pauseAfter;
  s.startCommand = p.setup.startCmd;
  s.endCommand = p.setup.endCmd;
  s.scriptFile = p.setup.scriptFile;
  s.fileName = p.file;
  const ScPatStage stage{uint8_t(sc->getCoordSys()), sc->getLinUnit(), sc->getAngUnit()};
  float origin[kScSlots];
  const float* o = app_pattern_origin_on_stage(p.setup.origin, stage, origin) ? origin : nullptr;
  AppPatternHost host(app, sc);
  hear_statuses(host, p);
  p.scriptStatuses.clear();
  const uint32_t mapCols = sc_is_free_type(p.desc.type) ? kScPatFreeCols : p.desc.numColsOrRadials;
  host.scriptStatus = [&p, mapCols](int32_t col, int32_t row) {
    const auto it = p.scriptStatuses.find(uint32_t(row) * mapCols + uint32_t(col));
    if (it == p.scriptStatuses.end()) return char(0);
    const char s = it->second;
    p.scriptStatuses.erase(it);
    return s;
  };
  bool completed = false;
  std::string text = app_run_stage_pattern(app, sc, p.desc, &p.posAryIndex, s, &host, &completed, &p.statuses, o);
  if (completed) p.posAryIndex = -1;
  if (text.empty() && completed) {
    // The retry reads the statuses this run recorded, not a window that may not be showing.
    const int mode = app_cells::keyOf(app, "P_AUTO_PATTERN_RETRY");
    const int passes = int(app_cells::numberOf(app, "P_PATTERN_SITE_RETRIES"));
    // The retry keeps the inclusion map in the working directory while it runs.
    ScPatRetryClient client;
    if (p.statusHook)
      client.setStatus = [&p](uint32_t mapPt, char status) {
        p.statusHook(int32_t(sc_grid_col(mapPt)), int32_t(sc_grid_row(mapPt)), status);
      };
    client.writeMaps = p.writeMapsHook;
    text = sc_pat_auto_retry(
        p.desc, p.statuses, mode, passes, host.outOfLimitsChar(), "myPAtpos.tmp",
        [&](ScPatternDesc& d, std::string& st) {
          if (check) {
            if (std::string why = check(); !why.empty()) return why;
          }
          int32_t index = -1;
          return app_run_stage_pattern(app, sc, d, &index, s, &host, nullptr, &st, o);
        },
        client);
  }
  // A completed pattern leaves the stage at its load position when it has one.
  float load[kScSlots];
  if (text.empty() && completed && app_pattern_origin_on_stage(p.setup.load, stage, load)) {
    if (host.moveTo(load) != 0 || host.waitForStop() != 0) text = host.moveMessage();
  }
  return text.empty() ? nullptr : rt::make<rt::CharString>(text);
}

ScPatternDesc* app_stand_in_pattern(App* app, rt::Object* stageControlMgr) {
  AppPatternState& p = state_of(app);
  if (p.desc.type == SC_PAT_NONE) {
    auto* sc = stageControlMgr && stageControlMgr->isKindOf(SCMgr::staticClass()) ? static_cast<SCMgr*>(stageControlMgr) : nullptr;
    p.desc.type = SC_PAT_RECT;
    app_pattern_set_defaults(p.setup, sc, sc ? sc->getLinUnit() : 14, sc ? sc->getAngUnit() : 33);
  }
  return &p.desc;
}

std::string app_pattern_goto_grid_pt(App* app, SCMgr* sc, AppPatternState& p, uint32_t mapPt, const AppPatternCheck& check) {
  if (!sc) return "";
  AppPatternHost host(app, sc);
  hear_statuses(host, p);
  if (p.posAryIndex >= 0) {
    bool escaped = false;
    if (!host.decide(" The pattern has not completed. \n Do you want to mark it completed ? ", &escaped) || escaped)
      return "";
    p.posAryIndex = -1;
  }
  if (check) {
    if (std::string why = check(); !why.empty()) return why;
  }
  const ScPatStage stage{uint8_t(sc->getCoordSys()), sc->getLinUnit(), sc->getAngUnit()};
  float origin[kScSlots];
  const float* o = app_pattern_origin_on_stage(p.setup.origin, stage, origin) ? origin : nullptr;
  return app_goto_pattern_point(app, sc, p.desc, mapPt, o, &host, &p.statuses, p.setup.scriptFile);
}

bool app_pattern_ok_to_change(App* app, SCMgr* sc, AppPatternState& p) {
  if (p.posAryIndex < 0) return true;
  if (!sc) return false;
  AppPatternHost host(app, sc);
  bool escaped = false;
  const bool yes = host.decide(" The pattern has not been completed. \n If this change is made, you will not be able \n to "
                               "continue the pattern and the \n position maps will be reset. \n Do you want to make the change ? ",
                               &escaped);
  if (!yes || escaped) return false;
  p.posAryIndex = -1;
  p.statuses.clear();
  return true;
}

const std::string& app_stand_in_statuses(App* app) { return state_of(app).statuses; }

bool app_pattern_align(App* app, SCMgr* sc, AppPatternState& p, SCPatternEditor* editor) {
  if (!sc) return false;
  ScPatternDesc& d = p.desc;
  if (d.type == SC_PAT_NONE) {
    d.type = SC_PAT_RECT;
    app_pattern_set_defaults(p.setup, sc, sc->getLinUnit(), sc->getAngUnit());
  }
  const auto error = [](const std::string& text) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), text.c_str());
    return false;
  };
  if (!sc->areStagesPresent()) return error(" There is no active motion controller. ");
  if (sc->getCoordSys() != SC_CARTESIAN) return error(" Stage coordinate system must be Cartesian. ");
  const ScPatStage stage{uint8_t(sc->getCoordSys()), sc->getLinUnit(), sc->getAngUnit()};
  float origin[kScSlots];
  if (!app_pattern_origin_on_stage(p.setup.origin, stage, origin)) origin[SC_X] = origin[SC_Y] = 0;
  // Without an editor the results are shown in the pattern's own units.
  const ScAlignUnits units{stage.linUnit, d.linUnit ? d.linUnit : stage.linUnit, d.angUnit ? d.angUnit : 33};
  AppAlignHost host(app, sc, origin, editor);
  // The intro offers the editor only when its window is not showing already.
  rt::Object* window = app->stage().patternEditor;
  const bool editorVisible = window && window->isKindOf(Layer::staticClass()) && static_cast<Layer*>(window)->visible();
  const bool rect = d.type == SC_PAT_RECT && sc_pat_num_align(d) < 2;
  ScAlignResult r;
  if (rect) {
    r = sc_rect_align({d.numRowsOrCircles, d.numColsOrRadials, d.rectOriginLoc, editorVisible}, units, host);
  } else {
    std::vector<ScAlignPt> nominal;
    ScPatArrays a;
    if (std::string m = sc_pat_build(d, stage, origin, a); !m.empty()) return error(m);
    for (uint32_t i = 0; a.align && i < a.align->nPoints; ++i)
      nominal.push_back(ScAlignPt{a.align->recs[i].coords[SC_X], a.align->recs[i].coords[SC_Y]});
    const double rotDeg = d.angUnit && d.angUnit != 33 ? convert_angle_units(d.rotation, d.angUnit, 33) : d.rotation;
    if (!host.showCross()) return error(messageText(errorNumToMessage(320)));
    r = sc_generic_align(nominal, ScAlignPt{origin[SC_X], origin[SC_Y]}, rotDeg, editorVisible, units, host);
  }
  // An origin taken from the stage stands even when the alignment goes no further.
  if (host.newOrigin) {
    p.setup.origin.coords[SC_X] = float(convert_length_units(origin[SC_X], stage.linUnit, units.dispLin));
    p.setup.origin.coords[SC_Y] = float(convert_length_units(origin[SC_Y], stage.linUnit, units.dispLin));
    p.setup.origin.coords[SC_T] = kScNotSet;
    p.setup.origin.linUnit = units.dispLin;
  }
  if (r.hasOrigin) {
    p.setup.origin.coords[SC_X] = float(r.origin.x);
    p.setup.origin.coords[SC_Y] = float(r.origin.y);
    p.setup.origin.coords[SC_T] = kScNotSet;
    p.setup.origin.linUnit = units.dispLin;
  }
  if (r.hasRotation) d.rotation = float(r.rotation);
  if (r.hasRowSpace) d.rowSpcOrRad1 = float(r.rowSpace);
  if (r.hasColSpace) d.colSpcOrRad2 = float(r.colSpace);
  const bool changed = host.newOrigin || r.hasOrigin || r.hasRotation || r.hasRowSpace || r.hasColSpace;
  if (!r.error.empty()) {
    error(r.error);
    return changed;
  }
  if (rect) return changed;  // the guided alignment shows only its errors
  MsgBox* box = r.complete ? MsgBox::newMessageSTR(MsgBox::staticClass(), " Pattern alignment complete. ")
                           : MsgBox::newWarningMessageSTR(MsgBox::staticClass(), " Pattern alignment canceled. ");
  if (box) {
    box->showFor(1.0f);
    box->deleteLayer();
  }
  return changed;
}

std::string app_pattern_load(const char* path, AppPatternState& p) {
  ScPatternSetup loaded;
  const std::string text = sc_pattern_load(path ? path : "", &loaded);
  if (!text.empty()) return text;
  p.setup = loaded;
  // The attribute shows the file's name; the folder is the pattern files' own.
  const std::string full = path ? path : "";
  p.file = full.substr(full.find_last_of('/') + 1);
  p.posAryIndex = -1;
  p.statuses.clear();
  return "";
}

// ---- the application's pattern while no editor answers for one

AppPatternState& state_of(App* app) {
  if (rt::Object* e = app ? app->stage().patternEditor : nullptr; e && e->isKindOf(SCPatternEditor::staticClass()))
    return static_cast<SCPatternEditor*>(e)->curState();
  return stand_ins()[app];
}

namespace {
SCMgr* as_mgr(rt::Object* o) { return o && o->isKindOf(SCMgr::staticClass()) ? static_cast<SCMgr*>(o) : nullptr; }
}  // namespace

std::string app_stand_in_goto_grid_pt(App* app, rt::Object* stageControlMgr, uint32_t mapPt) {
  return app_pattern_goto_grid_pt(app, as_mgr(stageControlMgr), state_of(app), mapPt);
}

bool app_stand_in_ok_to_change(App* app, rt::Object* stageControlMgr) {
  return app_pattern_ok_to_change(app, as_mgr(stageControlMgr), state_of(app));
}

void app_stand_in_align(App* app, rt::Object* stageControlMgr) {
  SCMgr* sc = as_mgr(stageControlMgr);
  if (sc) (void)app_pattern_align(app, sc, state_of(app));
}
