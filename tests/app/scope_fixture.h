// The microscope calibrators' test bench: a stub application with its camera, instrument record,
// image zoom, zoom manager and zoom choices; objective files written by the archive writer; and a
// VKTR profiler whose motorised turret turns beside a homed TSX stage.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/calibration/objective.h"
#include "app/calibration/objective_files.h"
#include "app/calibration/vexor_cal.h"
#include "cal_script.h"
#include "core/fs/config_dirs.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/board_fixture.h"
#include "instrument/motion_sim.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/set.h"
#include "support/temp_dir.h"

// The instrument hardware behind the zoom manager: only its record is asked for.
class ScopeHw : public rt::Object {
  TS_OBJECT(ScopeHw)
 public:
  sysInfo* si = nullptr;
  void* sysInfoPtr() { return si; }
};
TS_CLASS(ScopeHw, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("sysInfoPtr", sysInfoPtr));

// The image-zoom manager: the nominal zoom of the selection, its binding (1 motorised) and the
// moves it was asked for.
class ScopeZoomMgr : public rt::Object {
  TS_OBJECT(ScopeZoomMgr)
 public:
  ScopeHw* hw = nullptr;
  double nominal = 0;
  int32_t binding = 1;
  int moves = 0;
  rt::Object* instrHardware() const { return hw; }
  double getNominalZoomMag() const { return nominal; }
  int32_t getImageZoomBinding() const { return binding; }
  ScopeZoomMgr* setImageZoomHardwareToMatchCtrl() {
    ++moves;
    return this;
  }
};
TS_CLASS(ScopeZoomMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("instrHardware", instrHardware),
         TS_OP("getNominalZoomMag", getNominalZoomMag), TS_OP("getImageZoomBinding", getImageZoomBinding),
         TS_OP("setImageZoomHardwareToMatchCtrl", setImageZoomHardwareToMatchCtrl));

// The image-zoom selection cell: its choices' texts and the one selected.
class ScopeZoomChoices : public rt::Object {
  TS_OBJECT(ScopeZoomChoices)
 public:
  std::vector<std::string> choices;
  int32_t index = 0;
  int32_t nSelections() const { return int32_t(choices.size()); }
  const char* iSelectionSTR(int32_t i) const { return i >= 0 && i < nSelections() ? choices[i].c_str() : ""; }
  int32_t selectionIndex() const { return index; }
  ScopeZoomChoices* selectionIndexSet(int32_t i) {
    index = i;
    return this;
  }
};
TS_CLASS(ScopeZoomChoices, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("nSelections", nSelections),
         TS_OP("iSelectionSTR:", iSelectionSTR), TS_OP("selectionIndex", selectionIndex),
         TS_OP("selectionIndex:", selectionIndexSet));

// An on/off parameter of the application ("Turret LLC:").
class ScopeToggle : public rt::Object {
  TS_OBJECT(ScopeToggle)
 public:
  int32_t on = 0;
  int32_t state() const { return on; }
};
TS_CLASS(ScopeToggle, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("state", state));

// The application: 10 um square pixels, the instrument record, the image zoom of the data, its
// phase and fringe cells; it counts the calibrator's notices.
class ScopeClient : public rt::Object {
  TS_OBJECT(ScopeClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 170, 170};
  sysInfo* si = nullptr;
  double zoom = 1;
  rt::Object* data = nullptr;
  int resolutionNotices = 0, objectiveNotices = 0, turretNotices = 0, monitorResets = 0, zoomNotices = 0;
  int32_t error = 0;
  rt::Object* zoomMgr = nullptr;
  rt::Object* zoomChoices = nullptr;
  rt::Object* turretLLC = nullptr;
  int lightAdjusts = 0;
  void* sysInfoPtr() { return si; }
  rt::Object* turretLLCPC() const { return turretLLC; }
  ScopeClient* adjustLightLevel(int32_t) {
    ++lightAdjusts;
    return this;
  }
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 2; }
  double zoomMag() const { return zoom; }
  rt::Object* dataCell() const { return data; }
  rt::Object* imageZoomMgr() const { return zoomMgr; }
  rt::Object* getImageZoomPC() const { return zoomChoices; }
  ScopeClient* newImageZoom() {
    ++zoomNotices;
    return this;
  }
  ScopeClient* errorNum(int32_t e) {
    error = e;
    return this;
  }
  ScopeClient* resetVideoMonitor() {
    ++monitorResets;
    return this;
  }
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"resolution">)) ++resolutionNotices;
    if (aspect == rt::Sel(rt::sel<"newObjective">)) ++objectiveNotices;
    if (aspect == rt::Sel(rt::sel<"newTurretPosition">)) ++turretNotices;
  }
};
TS_CLASS(ScopeClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("phaseDataCell", dataCell), TS_OP("fringeDataCell", dataCell),
         TS_OP("sysInfoPtr", sysInfoPtr), TS_OP("zoomMag", zoomMag), TS_OP("resetVideoMonitor", resetVideoMonitor),
         TS_OP("imageZoomMgr", imageZoomMgr), TS_OP("getImageZoomPC", getImageZoomPC),
         TS_OP("newImageZoom", newImageZoom), TS_OP("errorNum:", errorNum), TS_OP("turretLLCPC", turretLLCPC),
         TS_OP("adjustLightLevel:", adjustLightLevel));

class ScopeMap : public rt::Object {
  TS_OBJECT(ScopeMap)
 public:
  datamat dm{};
  std::vector<int32_t> values;
  void* datamatPtr() { return &dm; }
};
TS_CLASS(ScopeMap, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));


namespace scope {

struct Lens {
  const char* label;
  float nom;
  int32_t dispPos;
};

template <class Record = app::Objective>
Record* lens(const Lens& l) {
  auto* o = rt::make<Record>();
  o->labelSTR(l.label)->naSTR("0.30")->nomMag(l.nom)->dispPos(l.dispPos);
  return o;
}

// A master set and a turret of objective records written by the archive writer.
template <class Record = app::Objective>
void write_files(const std::string& dir, const char* base, const std::vector<Lens>& master,
                 const std::vector<Lens>& turret, const char* turretSuffix = "dflt") {
  auto* m = rt::make<rt::Set>();
  for (const Lens& l : master) m->add(lens<Record>(l));
  ASSERT_TRUE(rt::archive_store(m, (dir + "/" + base + ".master").c_str()));
  auto* t = rt::make<rt::OrdCltn>();
  for (const Lens& l : turret) t->add(lens<Record>(l));
  ASSERT_TRUE(rt::archive_store(t, (dir + "/" + base + "." + turretSuffix).c_str()));
  m->freeContents(), m->free();
  t->freeContents(), t->free();
}


const std::vector<Lens> kMaster = {{"  5X Mich  ", 5, 0}, {" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}};
const std::vector<Lens> kTurret = {{" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}, {"   Empty   ", 0, 0}};

// TSX stage (X, Y, Z, roll, pitch) homed, sharing the board's clock.
struct TurretRig {
  TempDir dir;
  SimMotion sim;
  std::unique_ptr<TsxSystem> tsx;
  std::unique_ptr<Link> link;
  sysInfo* si = nullptr;
  TurretRig() {
    const std::string config = dir / "stage.cfg";
    std::ofstream(config) << "# the library reads its own configuration\n";
    tsx = std::make_unique<TsxSystem>(config);
    EXPECT_EQ(tsx->result, 0);
    EXPECT_EQ(mc_find_stage_home(tsx->mc()), 0);
    EXPECT_EQ(mc_find_pr_home(tsx->mc()), 0);
    link = std::make_unique<Link>(1, 12);
    sim.set_clock(&sim_board_clock_sec);
    si = link->si();
    si->sysSerial = 3;
    si->turret = 1;
    si->turretPos = 1;
    si->motionCtrlInfo = tsx->mc();
  }
  ~TurretRig() {
    si->motionCtrlInfo = nullptr;
    link.reset();
    tsx.reset();
  }
  // Counts per unit: X and Y 100000 an inch, Z 200000 an inch.
  void at(double x, double y, double z) {
    sim.control("position", 0, x * 100000), sim.control("position", 1, y * 100000);
    sim.control("position", 2, z * 200000);
  }
  double x() const { return sim.position(0) / 100000; }
  double y() const { return sim.position(1) / 100000; }
  double z() const { return sim.position(2) / 200000; }
  int turret() { return link->board().state.motor_position[0]; }
  // Pitch in degrees, 1000 counts a degree.
  double pitch() const { return sim.position(4) / 1000; }
};

inline void coords(app::Objective* o, float x, float y, float z) {
  float c[6] = {x, y, z, FLT_MAX, FLT_MAX, FLT_MAX};
  o->refCoords(c);
}

// A configuration directory and a working directory of their own for as long as it lives.
struct ScopeDirs {
  ScopeDirs() {
    if (const char* c = std::getenv("TB_CONFIG_DIR")) oldCfg = c, hadCfg = true;
    EXPECT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    EXPECT_EQ(mkdir(cfg().c_str(), 0755), 0);
    EXPECT_EQ(mkdir(cwd().c_str(), 0755), 0);
    setenv("TB_CONFIG_DIR", cfg().c_str(), 1);
    tb_reset_config_dirs();
    EXPECT_EQ(chdir(cwd().c_str()), 0);
  }
  ~ScopeDirs() {
    if (chdir(oldCwd) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd;
    if (hadCfg) setenv("TB_CONFIG_DIR", oldCfg.c_str(), 1);
    else unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  ScopeDirs(const ScopeDirs&) = delete;
  std::string cfg() const { return dir / "cfg"; }
  std::string cwd() const { return dir / "work"; }
  TempDir dir;
  std::string oldCfg;
  bool hadCfg = false;
  char oldCwd[4096] = {};
};

// The zoom microscope behind a zoom panel: instrument 3 of system type 22 on board 8 at zoom 2
// (nominal magnifications 2 and 0.5), its zoom manager at 2X and the zoom selection cell with
// the given choices, bound to the application.
struct ZoomScope {
  void bindZoom(ScopeClient* client, std::vector<std::string> labels) {
    si.board_type = 8, si.system_type = 22, si.zoom = 2, si.sysSerial = 3;
    si.nomMags[0] = 2, si.nomMags[1] = 0.5;
    hw = rt::make<ScopeHw>();
    hw->si = &si;
    mgr = rt::make<ScopeZoomMgr>();
    mgr->hw = hw;
    mgr->nominal = 2;
    choices = rt::make<ScopeZoomChoices>();
    choices->choices = std::move(labels);
    client->zoomMgr = mgr, client->zoomChoices = choices, client->si = &si;
  }
  void freeZoom() { mgr->free(), hw->free(), choices->free(); }

  sysInfo si{};
  ScopeHw* hw = nullptr;
  ScopeZoomMgr* mgr = nullptr;
  ScopeZoomChoices* choices = nullptr;
};

// The bench for a calibrator of class Cal with its panel Panel: configuration and working
// directories of its own, scripted prompts, the shared turret reference reset, the stub
// application and a 170 x 170 map. A derived bench writes files the panel must find at its
// creation in beforeCalibrator.
template <class Cal, class Panel>
class ScopeBench : public ::testing::Test {
 protected:
  virtual void beforeCalibrator() {}
  void SetUp() override {
    using namespace cal_script;
    static const CalPrompts scripted{&scriptedLine, &scriptedNumber, &scriptedError};
    static const TurretPrompts answers{&scriptedDecide, &scriptedClearChoice, &scriptedDoorChoice};
    oldCal_ = set_cal_prompts(&scripted);
    oldTurret_ = set_turret_prompts(&answers);
    script = Script{};
    reset_turret_reference();
    dirs_ = std::make_unique<ScopeDirs>();
    client = rt::make<ScopeClient>();
    map = rt::make<ScopeMap>();
    map->values.assign(170 * 170, 100);
    map->dm.window = windowInfo{0, 0, 170, 170};
    map->dm.matrix = map->values.data();
    client->data = map;
    beforeCalibrator();
    cal = static_cast<Cal*>(Cal::newFrom(Cal::staticClass(), client));
    cal->addDependent(client);
    panel = static_cast<Panel*>(cal->turretPanel());
  }
  void TearDown() override {
    cal->removeDependent(client);
    cal->free();
    client->free();
    map->free();
    set_cal_prompts(&oldCal_);
    set_turret_prompts(&oldTurret_);
    dirs_.reset();
  }
  std::string cfg() const { return dirs_->cfg(); }
  std::string cwd() const { return dirs_->cwd(); }
  std::string row(int i) const { return panel->objectiveView(i)->str() ? panel->objectiveView(i)->str() : ""; }
  std::string lastError() const {
    return cal_script::script.errors.empty() ? "" : cal_script::script.errors.back();
  }
  // The instrument's turret file as read back, or none.
  rt::OrdCltn* reread(const std::string& path, bool zoom = false) {
    std::string msg;
    return app::objective_turret_read(path, zoom, &msg);
  }

  std::unique_ptr<ScopeDirs> dirs_;
  CalPrompts oldCal_{};
  TurretPrompts oldTurret_{};
  ScopeClient* client = nullptr;
  ScopeMap* map = nullptr;
  Cal* cal = nullptr;
  Panel* panel = nullptr;
};

}  // namespace scope
