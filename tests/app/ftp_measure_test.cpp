// The gauge's Measure on its simulated board and the simulated motion controller: for every setup
// and measurement number, which axes move where, how many acquisitions run with which checks,
// automatic tilt off for the second and back afterwards, the stacks balanced; the surfaces cut
// from each acquisition, and the part's tilts and distance in the header against the formulas.
// The instrument's scan itself stands in here: it renders a plane-parallel part from the stage
// position it finds, and the DMIs read the part's faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "app/app_camera.h"
#include "app/app_host.h"
#include "app/app_cell_values.h"
#include "app/masks/mask_editor.h"
#include "applications/gauge/ftp_results_dc.h"
#include "masks/figure.h"
#include "results/figure/figure_results.h"
#include "app/engine/app2.h"
#include "analysis/white_light/fda_parms.h"
#include "app_build.h"
#include "applications/gauge/ftp_app.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "instrument/acquisition/ac_parms.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_fixture.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/inst_dispatch.h"
#include "main/instrument_layers.h"
#include "instrument/motion/motion.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "core/errors.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "results/numeric/num_dc.h"
#include "runtime/ord_cltn.h"
#include "model/cells/param_cell.h"
#include "support/capture_printf.h"
#include "support/message_line_host.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/utc_zone.h"
#include "toolkit/platform/gp_window.h"
#include "support/script_cache.h"
#include "test_data.h"
#include "instrument/acq_test_support.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "sim/sim_world.h"
#include "files/data_file/data_file.h"
#include <array>
#include "applications/gauge/ftp_diagnostics.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "ftp_gauge_rig.h"

// A mask editor holding one acquisition mask.
class FtpTestMaskHolder : public rt::Object {
  TS_OBJECT(FtpTestMaskHolder)
 public:
  FtpTestMaskHolder() = default;
  FtpTestMaskHolder(const FtpTestMaskHolder&) = delete;
  void* acquisitionMask() { return held; }
  FtpTestMaskHolder* newContext() {
    ++contexts;
    return this;
  }
  mask* held = nullptr;
  int contexts = 0;
};
TS_CLASS(FtpTestMaskHolder, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("acquisitionMask", acquisitionMask), TS_OP("newContext", newContext));

namespace {

// A rectangle of camera pixels drawn in the mask editor, as a user drags one.
Figure* draw_rectangle(MaskEditor* editor, float x0, float y0, float w, float h) {
  const realPoint size = editor->cameraPixelToCameraRealExtent({w, h});
  Figure* fig = editor->makeRectangleFigureOf(
      size.x, size.y, editor->cameraPixelToCameraRealCoord({x0 + (w - 1) / 2, y0 + (h - 1) / 2}));
  editor->addFigure(fig);
  return fig;
}

// A mask defined from the figures drawn so far with only the one given filled in.
void define_from(MaskEditor* editor, Figure* filled, MaskEditor* (MaskEditor::*op)()) {
  rt::OrdCltn* drawn = editor->figures();
  for (uint32_t i = 0; i < drawn->size(); ++i) static_cast<Figure*>(drawn->at(int(i)))->isFilled(0);
  filled->isFilled(1);
  (editor->*op)();
}

}  // namespace

namespace {

constexpr int kW = 320, kH = 240;  // the camera the application takes without a camera mode

// What the stand-in scan saw at each acquisition.
struct Seen {
  float left, right, pitch, roll;
  int32_t autoTilt, measNumber;
  windowInfo window;
  bool masked;  // a mask came with the acquisition
  acqParms settings;  // as the acquisition was handed them
  std::string comment, objective;
};

// The part: a flat face A of slope sa seen in the camera's left half and a face B of slope sb in
// the right half (phase counts per pixel along x), each with an offset; the DMIs read the faces'
// heights plus a term of the stage's right axis so that a move shows in the distance.
struct Part {
  double sa = 3, sb = -2, oa = 1000, ob = -500;
  double dmiLeft = 0.0125, dmiRight = 0.0101;
  int32_t at(int x, int y) const {
    return x < kW / 2 ? int32_t(std::lround(oa + sa * x + 0.5 * y)) : int32_t(std::lround(ob + sb * x - 0.25 * y));
  }
};

struct MeasureRig;
MeasureRig* g_rig = nullptr;

struct MeasureRig {
  Options options;
  TempDir dir;
  Link link{7, 16};
  SimMotion sim;
  CapturePrintf cap;
  std::unique_ptr<TsxSystem> tsx;
  sysInfo* si = nullptr;
  FTPApp* app = nullptr;
  InterfHw* hw = nullptr;
  FtpTestCal* cal = rt::make<FtpTestCal>();
  FtpTestCalCntrlr* ctl = rt::make<FtpTestCalCntrlr>();
  rampInfo ramp{};
  Part part;
  std::vector<Seen> seen;
  int failAt = 0;  // the scan that fails (from 1), 0 none
  bool noValidData = false;  // the scan finds no valid point
  bool fillFocusMap = false;  // the scan fills the scan-focus height map it is handed
  double tiltReached[2] = {};  // roll and pitch where the automatic tilt leaves the stage; the largest
                               // double for an axis it did not read
  decltype(ftp_scan_acquisition) savedScan = ftp_scan_acquisition;

  MeasureRig() {
    g_rig = this;
    userAbortFlag = 0;
    const std::string config = dir / "gauge.cfg";
    std::string axes;
    for (char label : {'A', 'B', 'P', 'R'})
      axes += std::string("[axis ") + label + "]\nhomed = 1\nmin = -1\nmax = 7\n";
    // The left and right DMIs, which read the arms' separation.
    for (char label : {'a', 'b'}) axes += std::string("[axis ") + label + "]\ngap = 1\nhomed = 1\nmin = -1\nmax = 14\n";
    std::ofstream(config) << axes;
    ftp_attach_sequences();
    tsx = std::make_unique<TsxSystem>(config);
    EXPECT_EQ(tsx->result, 0) << cap.text();
    si = link.si();
    si->acqRunning = 0;
    si->instOn = 1;
    // The link's system record is the process's: a split direction an earlier rig set stays
    // unless set here.
    si->splitDir = 0, si->splitFirst = kW / 2;
    si->handles[kSiTempPort] = kClosedHandle;  // no temperature controller
    si->motionCtrlInfo = tsx->mc();
    EXPECT_EQ(ftp_alloc_info(si), 0);
    ftpInfo* f = si->ftp;
    f->logFile[0] = '\0';
    const std::string materials = dir / "FtpMaterials.txt";
    std::ofstream(materials) << "## Tessaray FTP Materials File - Format 1\n\"BK7\" 1.515000 0.000000 * 0 0 0 0\n";
    std::snprintf(f->materialsFile, sizeof f->materialsFile, "%s", materials.c_str());
    EXPECT_EQ(ftp_load_materials(si), 0) << cap.text();
    f->magIndex = 2;
    f->cameraCount = 2;  // the split camera the switch-on finds
    f->sys[2] = 0.25, f->sys[3] = 3.0;
    f->imageRot = 0.2;
    f->zeroGagePeriod = 0;
    f->zeroGageValid[2] = 1, f->zeroGageScanLen[2] = 50, f->zeroGageBothSides[2] = 1;
    f->leftZeroPtDmi[2] = 0.002, f->rightZeroPtDmi[2] = 0.003;
    ramp.scanLength = 50;
    si->rampTable = &ramp;
    si->rampCount = 1;
    app = dynamic_cast<FTPApp*>(build("FTPApp"));
    hw = InterfHw::withSysInfo(nullptr, si);
    app->instrHardware(hw);
    cal->controller = ctl;
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    ftp_scan_acquisition = &scan;
    // The choices the instrument's modes and ramps give.
    if (SelPC* mode = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_ACQUISITION_MODE"))) {
      mode->addKeyLabelSTR(2, "Scan")->addKeyLabelSTR(3, "Intens");
      mode->selectionKey(2);
    }
    if (SelPC* scan = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SCAN_LENGTH"))) {
      scan->clear();
      scan->addKeyLabelSTR(0, "50 um");
      scan->selectionKey(0);
    }
    position("P_LEFT_MEAS_POS", 0.5);
    position("P_RIGHT_MEAS_POS_1", 0.75);
    position("P_RIGHT_MEAS_POS_2", -0.25);
  }
  ~MeasureRig() {
    ftp_scan_acquisition = savedScan;
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    cal->free();
    ctl->free();
    si->motionCtrlInfo = nullptr;
    si->rampTable = nullptr;
    si->rampCount = 0;
    ftp_free_info(si);
    userAbortFlag = 0;
    g_rig = nullptr;
  }
  void position(const char* ident, double v) {
    auto* c = dynamic_cast<NumPC*>(app->cellWithIdent(ident));
    ASSERT_NE(c, nullptr) << ident;
    c->number(v);
  }
  SelPC* sel(const char* ident) { return dynamic_cast<SelPC*>(app->cellWithIdent(ident)); }
  BoolPC* flag(const char* ident) { return dynamic_cast<BoolPC*>(app->valueCellWithIdent(ident)); }
  float axis(uint16_t a) {
    float p = 0;
    EXPECT_EQ(mc_get_pos(tsx->mc(), a, &p), 0);
    return p;
  }

  static int32_t scan(rt::Object*, sysInfo* si, const windowInfo*, const windowInfo* acqWindow, acqParms* ap,
                      acParms* ac, acmat*, datamat* data, datamat*, dfAttr*, int32_t* userMessage) {
    MeasureRig& r = *g_rig;
    mcInfo* mc = si->motionCtrlInfo;
    auto at = [](uint16_t a) { return a == MC_AXIS_NOT_FOUND || a >= kMcAxes ? 0.0f : g_rig->axis(a); };
    Seen s{at(mc->A_axis), at(mc->B_axis), at(mc->p_axis), at(mc->r_axis),
           r.flag("P_AUTO_TILT") ? r.flag("P_AUTO_TILT")->state() : -1, r.sel("P_MEAS_NUMBER")->selectionKey(),
           *acqWindow, ac && ac->mask != nullptr, *ap, ap->comment ? ap->comment : "",
           ap->obj_name ? ap->obj_name : ""};
    r.seen.push_back(s);
    // Each acquisition of a run sees the part raised by another 1000 counts, so that the surfaces of a
    // pair tell which acquisition they were cut from.
    const int32_t later = 1000 * int32_t(r.seen.size() - 1);
    if (r.fillFocusMap && ap->scan_focus_height_mat) {
      auto* focus = static_cast<datamat*>(ap->scan_focus_height_mat);
      const windowInfo w{0, 0, 8, 4};
      EXPECT_EQ(dm_resize_data(focus, &w, 0), 0);
      std::fill(focus->matrix, focus->matrix + 32, 77);
    }
    if (int(r.seen.size()) == r.failAt) {
      *userMessage = 916;
      return 0;
    }
    EXPECT_EQ(ap->nominal_scan_len, 50);
    std::snprintf(ap->scan_descr, sizeof ap->scan_descr, "%3d um bipolar", ap->nominal_scan_len);
    if (ap->auto_tilt) ap->auto_tilt_roll_pos = r.tiltReached[0], ap->auto_tilt_pitch_pos = r.tiltReached[1];
    EXPECT_EQ(dm_resize_data(data, acqWindow, 0), 0);
    for (int y = 0; y < acqWindow->height; ++y)
      for (int x = 0; x < acqWindow->width; ++x)
        data->matrix[y * acqWindow->width + x] =
            r.noValidData ? kNoData : r.part.at(acqWindow->x + x, acqWindow->y + y) + later;
    si->ftp->leftMeasDmi = r.part.dmiLeft + 0.01 * s.right;
    si->ftp->rightMeasDmi = r.part.dmiRight + 0.01 * s.right;
    return 1;
  }

  // Presses Measure as the user does: the text shown, "" for none.
  std::string measure(int32_t setup, int32_t meas) {
    sel("P_SETUP_TYPE")->selectionKey(setup);
    app->setMeasNumberSelections();
    sel("P_MEAS_NUMBER")->selectionKey(meas);
    app->errorMessageSTR("");
    userAbortFlag = 0;
    seen.clear();
    app->execMeasure();
    return app->errorMessageSTR() ? app->errorMessageSTR() : "";
  }
};

TEST(FtpMeasure, EachSetupAndMeasurementNumber) {
  struct Row {
    const char* name;
    int32_t setup, meas;
    std::vector<std::vector<float>> lr;  // left and right axis at each acquisition
    std::vector<int32_t> measNumbers;
    int32_t measAttr;
  } rows[] = {
      {"right side, one", 5, 3, {{0, 0}}, {3}, 3},
      {"both sides, one", 6, 3, {{0, 0}}, {3}, 3},
      {"right side, first of two", 9, 1, {{0, 0}}, {1}, -1},
      {"both sides, second of two", 10, 2, {{0, 0}}, {2}, -1},
      {"right side, automatic pair", 9, 3, {{0, 0.75f}, {0, -0.25f}}, {1, 2}, 3},
      {"both sides, automatic pair", 10, 3, {{0.5f, 0.75f}, {0.5f, -0.25f}}, {1, 2}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MeasureRig r;
    ASSERT_NE(r.app, nullptr);
    const int32_t joystickTop = r.tsx->mc()->joystick_top, reportTop = r.tsx->mc()->pos_report_top;
    ASSERT_EQ(r.measure(row.setup, row.meas), "") << r.cap.text();
    EXPECT_EQ(userAbortFlag, 0);
    ASSERT_EQ(r.seen.size(), row.lr.size());
    for (size_t i = 0; i < r.seen.size(); ++i) {
      EXPECT_NEAR(r.seen[i].left, row.lr[i][0], 1e-4) << i;
      EXPECT_NEAR(r.seen[i].right, row.lr[i][1], 1e-4) << i;
      EXPECT_NEAR(r.seen[i].pitch, 0, 1e-4);
      EXPECT_NEAR(r.seen[i].roll, 0, 1e-4);
      EXPECT_EQ(r.seen[i].measNumber, row.measNumbers[i]);
    }
    // The right side alone is acquired from the right half of the split camera.
    EXPECT_EQ(r.seen[0].window.x, (row.setup & 1) ? kW / 2 : 0);
    EXPECT_EQ(r.sel("P_MEAS_NUMBER")->selectionKey(), row.meas);
    if (row.measAttr > 0) {
      EXPECT_EQ(r.sel("A_MEAS_NUMBER")->selectionKey(), row.measAttr);
    }
    EXPECT_EQ(r.tsx->mc()->joystick_top, joystickTop);
    EXPECT_EQ(r.tsx->mc()->pos_report_top, reportTop);
    EXPECT_EQ(r.app->ftpData()->measNumber, row.meas == 3 && row.lr.size() == 2 ? 3 : row.meas);
  }
}

// Pitch and roll measure positions that were never given a value stay where they are during an
// automatic pair: a new application's cells hold a 0 that is no position.
TEST(FtpMeasure, AnglesNeverSetAreNotMoved) {
  MeasureRig r;
  mcInfo* mc = r.tsx->mc();
  ASSERT_EQ(mc_push_joystick(mc, 0), 0);
  ASSERT_EQ(mc_coordinate(mc, mc->p_axis, mc->r_axis, 0.5f, 0.25f), 0);
  ASSERT_EQ(mc_wait_for_stop(mc, 8), 0);
  ASSERT_EQ(mc_pop_joystick(mc), 0);
  ASSERT_EQ(r.measure(10, 3), "") << r.cap.text();
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_NEAR(r.seen[0].pitch, 0.5, 5e-3);
  EXPECT_NEAR(r.seen[0].roll, 0.25, 5e-3);
  EXPECT_NEAR(r.axis(mc->p_axis), 0.5, 5e-3);
  EXPECT_NEAR(r.axis(mc->r_axis), 0.25, 5e-3);
}

// The header's minimum modulation in counts of the 16-bit full scale, truncated, and at least one.
TEST(FtpMeasure, TheMinimumModulationInCounts) {
  for (auto [pct, counts] : {std::pair{50.0, 32767}, std::pair{100.0, 65535}, std::pair{0.001, 1}}) {
    SCOPED_TRACE(pct);
    MeasureRig r;
    r.position("P_MIN_MOD_PCT", pct);
    ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
    EXPECT_EQ(r.app->dfattrPtr()->min_mod, counts);
  }
}

TEST(FtpMeasure, TheSurfacesOfAPartMeasuredOnBothSides) {
  MeasureRig r;
  if (auto* mod = dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_MIN_MOD_PCT"))) mod->number(12);
  // The tilt stage off its origin, so that the header's pitch and roll tell the axes apart.
  mcInfo* mc = r.tsx->mc();
  ASSERT_EQ(mc_push_joystick(mc, 0), 0);
  ASSERT_EQ(mc_coordinate(mc, mc->p_axis, mc->r_axis, 0.125f, -0.25f), 0);
  ASSERT_EQ(mc_wait_for_stop(mc, 8), 0);
  ASSERT_EQ(mc_pop_joystick(mc), 0);
  // What the file says of the instrument, the part and the settings.
  r.si->sysSerial = 4321;
  dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_PART_NAME"))->string("window 3");
  if (SelPC* sign = r.sel("P_DATA_SIGN")) sign->selectionKey(1);
  if (auto* bias = dynamic_cast<BoolPC*>(r.app->valueCellWithIdent("P_REMOVE_TILT_BIAS"))) bias->state(1);
  const int64_t before = int64_t(std::time(nullptr));
  ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
  const ftpSurfaces& s = r.app->ftpData()->surfaces;
  ASSERT_TRUE(s.heightValid[kFtpSurfA] && s.heightValid[kFtpSurfB]);
  for (int surface : {kFtpSurfA, kFtpSurfB}) {
    const datamat& m = s.height[surface];
    // A is the camera's left half, B its right half, each as the part shows it.
    EXPECT_EQ(m.window.x, surface == kFtpSurfA ? 0 : kW / 2);
    EXPECT_EQ(m.window.width, kW / 2);
    EXPECT_EQ(m.window.height, kH);
    int checked = 0;
    for (int y = 0; y < m.window.height; ++y)
      for (int x = 0; x < m.window.width; ++x)
        if (m.matrix[y * m.window.width + x] == r.part.at(m.window.x + x, m.window.y + y)) ++checked;
    EXPECT_EQ(checked, m.window.width * m.window.height);
    EXPECT_GT(checked, 0);
  }
  // The header's tilts and distance from the DMIs against the zero gage, by the formulas.
  const ftpInfo* f = r.si->ftp;
  const double dl = f->leftMeasDmi - 0.002, dr = f->rightMeasDmi - 0.003, slope = (dl - dr) / 3.0;
  const dfAttr* h = r.app->dfattrPtr();
  EXPECT_FLOAT_EQ(h->ftp_wedge_x, float(std::atan(slope * std::cos(0.2))));
  EXPECT_FLOAT_EQ(h->ftp_wedge_y, float(std::atan(slope * std::sin(0.2))));
  EXPECT_FLOAT_EQ(h->ftp_thickness, float((dl + dr) / 2 + 0.25));
  EXPECT_EQ(h->ftp_sel_1, kW / 2);
  EXPECT_EQ(h->setup_type, 6);
  EXPECT_EQ(h->min_mod, 7864);  // 12 % of the 16-bit full scale, truncated
  // Saved as a binary data file, the gauge fields read back from the file's bytes.
  TempDir dir;
  const std::string path = dir / "part.dat";
  rt::CharString* saved = r.app->saveDataToAsWith(path.c_str(), 2, 0);
  ASSERT_EQ(saved, nullptr) << saved->str();
  ScriptAnswer back = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py",
                                        {"header", script_input(path)});
  ASSERT_TRUE(back.ok()) << back.text();
  std::istringstream fields(back.out);
  double alpha = 0, beta = 0, dist = 0, left = 0, right = 0, pitch = 0, roll = 0;
  int split = 0, setup = 0;
  ASSERT_TRUE(fields >> alpha >> beta >> dist >> split >> setup >> left >> right >> pitch >> roll) << back.out;
  EXPECT_FLOAT_EQ(float(alpha), float(std::atan(slope * std::cos(0.2))));
  EXPECT_FLOAT_EQ(float(beta), float(std::atan(slope * std::sin(0.2))));
  EXPECT_FLOAT_EQ(float(dist), float((dl + dr) / 2 + 0.25));
  EXPECT_EQ(split, kW / 2);
  EXPECT_EQ(setup, 6);
  EXPECT_NEAR(left, 0, 1e-4);
  EXPECT_NEAR(right, 0, 1e-4);
  // Where the stage settled (within its step of where it was sent), each axis in its own field.
  EXPECT_NEAR(pitch, r.axis(mc->p_axis), 1e-4);
  EXPECT_NEAR(roll, r.axis(mc->r_axis), 1e-4);
  EXPECT_NEAR(pitch, 0.125, 0.01);
  EXPECT_NEAR(roll, -0.25, 0.01);
  ScriptAnswer common = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py",
                                          {"common", script_input(path)});
  ASSERT_TRUE(common.ok()) << common.text();
  std::istringstream rows(common.out);
  std::vector<std::string> row;
  for (std::string line; std::getline(rows, line);) row.push_back(line);
  ASSERT_GE(row.size(), 13u) << common.out;
  EXPECT_EQ(row[0], std::to_string(r.si->system_type));
  EXPECT_EQ(row[1], std::to_string(int8_t(r.si->board_type)));
  EXPECT_EQ(row[2], "4321");
  EXPECT_EQ(row[3], "1.7X Gauge");
  EXPECT_EQ(row[4], "window 3");
  EXPECT_EQ(row[7], "1") << "the data sign";
  EXPECT_EQ(row[8], "1") << "remove tilt bias";
  EXPECT_GE(std::stoll(row[12]), before) << "the time of the measurement, whole seconds";
  EXPECT_LE(std::stoll(row[12]), int64_t(std::time(nullptr)));
  // The diagnostic attributes show this run's readings against the zero gage; the part's results
  // of this run are in the header, the attributes still show them cleared.
  auto diag = [&](const char* ident) {
    for (NumDC* c : r.app->ftpData()->diagnostics)
      if (c && std::string(c->identSTR()) == ident) return c->numberInUnits(14);
    return -1.0;
  };
  EXPECT_NEAR(diag("A_LEFT_MEAS_DMI"), f->leftMeasDmi, 1e-9);
  EXPECT_NEAR(diag("A_RIGHT_ZERO_PT_DMI"), 0.003, 1e-9);
  EXPECT_NEAR(diag("A_DIST_PART"), 0, 1e-12);
}

// The instrument and calibration checks before anything is acquired, each with its message;
// nothing is measured and the abort flag is up.
TEST(FtpMeasure, TheInstrumentChecksRefuseWithTheirMessages) {
  const struct {
    const char* name;
    std::function<void(MeasureRig&)> spoil;
    const char* text;
    const char* logged;
  } rows[] = {
      {"not the gauge's board", [](MeasureRig& r) { r.si->board_type = 5; }, " Active instrument is not an FTP. ", nullptr},
      {"switched off", [](MeasureRig& r) { r.si->instOn = 0; },
       " Instrument power off or hardware problem. \n Make sure that the instrument power is on. \n Then try "
       "clicking the Reset button. ",
       nullptr},
      {"no lateral calibration", [](MeasureRig& r) { r.cal->res = 0; }, " Lateral calibration required. ", nullptr},
      {"an objective that is not the gauge's", [](MeasureRig& r) { r.cal->obl = 0.999; }, " No objective selected. ",
       nullptr},
      {"another magnification's calibration", [](MeasureRig& r) { r.ctl->index = 1; }, " Internal error ",
       "fip->magIndex = 2 is invalid\n"},
      {"extended scan of both sides",
       [](MeasureRig& r) {
         r.sel("P_SCAN_LENGTH")->addKeyLabelSTR(999, "Extended");
         r.sel("P_SCAN_LENGTH")->selectionKey(999);
       },
       " Extended scan is not supported for the current Setup Type. ", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MeasureRig r;
    row.spoil(r);
    EXPECT_EQ(r.measure(6, 3), row.text) << r.cap.text();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_TRUE(r.seen.empty()) << "nothing acquired";
    if (row.logged) {
      EXPECT_NE(r.cap.text().find(row.logged), std::string::npos) << r.cap.text();
    }
  }
}

// With the gauge's diagnostics on, a measurement writes its "ACQUIRE" record: the magnification,
// the DMI centre of the header, the readings against the zero gage and the part's results, and
// no image rotation (the record's tilts were already turned by it).
TEST(FtpMeasure, TheAcquireRecordOfTheDiagnosticsFile) {
  UtcZone utc;
  TempWorkingDir here;
  MeasureRig r;
  r.si->sysMags[2] = 1.25;
  ftpInfo* f = r.si->ftp;
  f->dmiCenter[2][0] = 0.75f, f->dmiCenter[2][1] = -1.5f;
  startupSettings.diagnosticOptions = kDiagFtpDiagnostics;
  const std::string outcome = r.measure(6, 3);
  startupSettings.diagnosticOptions = 0;
  ASSERT_EQ(outcome, "") << r.cap.text();
  const dfAttr* h = r.app->dfattrPtr();
  const double dl = f->leftMeasDmi - 0.002, dr = f->rightMeasDmi - 0.003, slope = (dl - dr) / 3.0;
  std::ostringstream args;
  args.precision(17);
  args << "diag 2 0";
  for (double v : {1.25, 0.0, 0.75, -1.5, double(h->ftp_result_1), double(h->ftp_result_2), f->leftMeasDmi,
                   f->rightMeasDmi, dl, dr, 3.0, slope, std::atan(slope * std::cos(0.2)),
                   std::atan(slope * std::sin(0.2)), (dl + dr) / 2, 0.25, (dl + dr) / 2 + 0.25})
    args << ' ' << v;
  ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py", {args.str()});
  ASSERT_TRUE(a.ok()) << a.text();
  // The time stamp line aside (the reference's is of time 0), the record as the layout gives it.
  auto after_stamp = [](const std::string& text) {
    const size_t at = text.find("ACQUIRE\n");
    return at == std::string::npos ? std::string("(no ACQUIRE record)") : text.substr(text.find('\n', at + 8) + 1);
  };
  std::ifstream in("FtpDiag.txt");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(after_stamp(file.str()), after_stamp(a.out)) << file.str();
  EXPECT_NE(file.str().find("  *   1.000000    )"), std::string::npos) << "cos(0) in the alpha line";
}

TEST(FtpMeasure, AFailureOrAnAbortLeavesTheStageAndSwitchesAsTheyWere) {
  {
    // The user aborts in the first acquisition of a pair: no move to the second position, no
    // second acquisition, the measurement number back on "  Auto  ".
    MeasureRig r;
    r.failAt = 1;
    r.measure(10, 3);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(r.seen.size(), 1u);
    EXPECT_NEAR(r.axis(r.tsx->mc()->B_axis), 0.75, 1e-4);
    EXPECT_EQ(r.sel("P_MEAS_NUMBER")->selectionKey(), 3);
  }
  {
    // Without a second position the first acquisition stays and 722 is shown after it.
    MeasureRig r;
    r.position("P_RIGHT_MEAS_POS_2", HUGE_VAL);
    EXPECT_EQ(r.measure(9, 3), " Measure position(s) have not been set. ");
    EXPECT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.app->cnMatValid(1), 1);
    EXPECT_EQ(r.sel("P_MEAS_NUMBER")->selectionKey(), 3);
  }
  {
    // Automatic tilt is off for a second measurement and on again after it, also when it fails.
    MeasureRig r;
    BoolPC* tilt = r.flag("P_AUTO_TILT");
    ASSERT_NE(tilt, nullptr);
    tilt->state(1);
    r.failAt = 1;
    r.measure(10, 2);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].autoTilt, 0);
    EXPECT_EQ(tilt->state(), 1);
  }
  {
    // An axis that was never homed stops the pair before anything moves.
    MeasureRig r;
    r.tsx->mc()->axis[r.tsx->mc()->A_axis].homed = 0;
    EXPECT_EQ(r.measure(10, 3), " The left axis has not been homed. ");
    EXPECT_TRUE(r.seen.empty());
    EXPECT_NEAR(r.axis(r.tsx->mc()->B_axis), 0, 1e-4);
  }
  {
    // A calibration of another magnification than the gauge's stops the run before the scan.
    MeasureRig r;
    r.ctl->index = 1;
    EXPECT_EQ(r.measure(6, 3), " Internal error ");
    EXPECT_TRUE(r.seen.empty());
    EXPECT_NE(r.cap.text().find("fip->magIndex = 2 is invalid\n"), std::string::npos);
  }
  {
    // Not the gauge's instrument.
    MeasureRig r;
    r.si->board_type = 3;
    EXPECT_EQ(r.measure(6, 3), " Active instrument is not an FTP. ");
    r.si->board_type = 7;
  }
}

}  // namespace

namespace {

// The zero gage on the same rig: its settings file for magnification 1.7 (size 35) in the working
// directory, the zero point taught, the camera split along X, a gauge log and a calibration file.
struct ZeroGageRig : MeasureRig {
  TempWorkingDir here;
  TempDir tmp;
  std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  bool hadTmp = std::getenv("TMPDIR") != nullptr;
  int32_t savedInteractive = interactiveMode;
  ZeroGageRig() {
    // As a script runs it: no questions, no boxes to wait for.
    interactiveMode = 0;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    si->lightType = 2;
    si->splitDir = 1;
    si->nomMags[2] = 1.7, si->sysMags[2] = 1.7;
    si->sysIndex = 0;
    si_free_text(&si->calFilePath);
    si->calFilePath = si_strdup((here.path() + "/cal.txt").c_str());
    ftpInfo* f = si->ftp;
    f->zeroPtPos[0] = 1.0, f->zeroPtPos[1] = 1.2;
    f->zeroGageDone = 1;
    f->zeroGageValid[2] = 0;
    std::snprintf(f->logFile, sizeof f->logFile, "%s", (here.path() + "/ftp.log").c_str());
    ftp_zero_gage_log_restart();
    if (auto* file = dynamic_cast<StrPC*>(app->valueCellWithIdent("P_SYS_ERR_FILE"))) file->string("syserr.dat");
    // The zero gage's settings: a minimum modulation of its own.
    number("P_MIN_MOD_PCT", 7);
    rt::CharString* e = app->saveSettingsTo("ZeroGage35.set");
    EXPECT_EQ(e, nullptr) << (e ? e->str() : "");
    number("P_MIN_MOD_PCT", 12);
    // The stage somewhere else than the zero point.
    EXPECT_EQ(mc_push_joystick(tsx->mc(), 0), 0);
    EXPECT_EQ(mc_coordinate(tsx->mc(), tsx->mc()->A_axis, tsx->mc()->B_axis, 0.3f, 0.4f), 0);
    EXPECT_EQ(mc_wait_for_stop(tsx->mc(), 8), 0);
    EXPECT_EQ(mc_pop_joystick(tsx->mc()), 0);
    sel("P_SETUP_TYPE")->selectionKey(6);
  }
  ~ZeroGageRig() {
    interactiveMode = savedInteractive;
    if (hadTmp) setenv("TMPDIR", savedTmp.c_str(), 1);
    else unsetenv("TMPDIR");
    si_free_text(&si->calFilePath);
  }
  void number(const char* ident, double v) {
    auto* c = dynamic_cast<NumPC*>(app->valueCellWithIdent(ident));
    ASSERT_NE(c, nullptr) << ident;
    c->number(v);
  }
  double number(const char* ident) { return dynamic_cast<NumPC*>(app->valueCellWithIdent(ident))->number(); }
  std::string zeroGage() {
    userAbortFlag = 0;
    seen.clear();
    rt::CharString* t = app->execZeroGage();
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  }
};

TEST(FtpZeroGage, ARunRecordsTheZeroGageAndPutsEverythingBack) {
  UtcZone utc;
  ZeroGageRig r;
  const int32_t joystickTop = r.tsx->mc()->joystick_top, reportTop = r.tsx->mc()->pos_report_top;
  const int64_t before = int64_t(std::time(nullptr));
  ASSERT_EQ(r.zeroGage(), "") << r.cap.text();
  const int64_t after = int64_t(std::time(nullptr));
  // One acquisition at the zero point, of both sides, with the zero gage's settings.
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_NEAR(r.seen[0].left, 5.90551, 1e-4);
  EXPECT_NEAR(r.seen[0].right, 5.90551, 1e-4);
  EXPECT_EQ(r.seen[0].window.x, 0);
  const ftpInfo* f = r.si->ftp;
  EXPECT_EQ(f->zeroGageValid[2], 1);
  EXPECT_EQ(f->zeroGageDone, 1);
  EXPECT_EQ(f->leftZeroPtDmi[2], f->leftMeasDmi);
  EXPECT_EQ(f->rightZeroPtDmi[2], f->rightMeasDmi);
  EXPECT_NEAR(f->leftMeasDmi, r.part.dmiLeft + 0.01 * 5.90551, 1e-6);
  EXPECT_GE(f->zeroGageTime[2], before);
  EXPECT_LE(f->zeroGageTime[2], after);
  EXPECT_EQ(f->zeroGageScanLen[2], 50);
  EXPECT_EQ(f->zeroGageBothSides[2], 1);
  EXPECT_EQ(f->zeroGageExtScan[2], 0);
  // The user's settings, the stage and the stacks as they were; no temporary file left.
  EXPECT_EQ(r.number("P_MIN_MOD_PCT"), 12);
  EXPECT_NEAR(r.axis(r.tsx->mc()->A_axis), 0.3, 1e-4);
  EXPECT_NEAR(r.axis(r.tsx->mc()->B_axis), 0.4, 1e-4);
  EXPECT_EQ(r.tsx->mc()->joystick_top, joystickTop);
  EXPECT_EQ(r.tsx->mc()->pos_report_top, reportTop);
  EXPECT_TRUE(r.tmp.entries().empty());
  // The system error map, the calibration file and the log's header and first line.
  EXPECT_TRUE(TempDir::read("syserr.dat").size() > 0);
  EXPECT_NE(TempDir::read("cal.txt").find("FTPZeroPtPos"), std::string::npos);
  const std::string log = TempDir::read(f->logFile);
  ASSERT_EQ(log.rfind("#Operation Index FOV ScanLen     Date      Time   SecsSinceT0 Temperature ", 0), 0u) << log;
  // Nobody watched the stage move: each command is on record.
  EXPECT_NE(r.cap.text().find("FTP motion without the user: coordinate axis"), std::string::npos);
}

// The user's settings wait in a temporary file during the zero gage; afterwards the settings file
// the application names (the settings dialogs' default, "Settings File:") is the one it named
// before, or none, never that deleted temporary file.
TEST(FtpZeroGage, TheLastSettingsFileIsTheOneBeforeOrNone) {
  for (const char* before : {"", "part.set"}) {
    SCOPED_TRACE(*before ? before : "none");
    ZeroGageRig r;
    r.app->setLastSettingsFilePathSTR(before);
    ASSERT_EQ(r.zeroGage(), "") << r.cap.text();
    rt::CharString* last = r.app->getLastSettingsFilePath();
    EXPECT_EQ(last ? std::string(last->str()) : std::string(), before);
    EXPECT_EQ(app_cells::textOf(r.app, "A_SETTINGS_FILE"), before);
  }
}

// With "Sys Err Dir:" naming a folder, the zero gage's system error map goes there, where the
// acquisition's subtraction then reads it; nothing lands in the working directory.
TEST(FtpZeroGage, TheSystemErrorMapGoesToTheSysErrDir) {
  ZeroGageRig r;
  TempDir cal;
  auto* dir = dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_SYS_ERR_DIR"));
  ASSERT_NE(dir, nullptr);
  dir->string(cal.path().c_str());
  // The zero gage's own settings name the same folder.
  rt::CharString* e = r.app->saveSettingsTo("ZeroGage35.set");
  ASSERT_EQ(e, nullptr) << e->str();
  ASSERT_EQ(r.zeroGage(), "") << r.cap.text();
  EXPECT_GT(TempDir::read(cal / "syserr.dat").size(), 0u);
  EXPECT_NE(::access("syserr.dat", F_OK), 0) << "not in the working directory";
  rt::CharString* m = r.app->setSysErrMat(r.si, nullptr);
  EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
  if (m) m->free();
}

TEST(FtpZeroGage, AFailureLeavesTheRecordSettingsAndStageAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(ZeroGageRig&)> set;
    std::string text;
    bool moved;  // the axes went to the zero point before the failure
  } cases[] = {
      {"camera not split", [](ZeroGageRig& r) { r.si->splitDir = 0; },
       " Zero Gage processing not implemented for cameras \n not configured with a SplitX coordinate. ", false},
      {"no zero point", [](ZeroGageRig& r) { r.si->ftp->zeroPtPos[1] = HUGE_VAL; },
       " Zero Point position(s) have not been set. ", false},
      {"no settings file", [](ZeroGageRig&) { ::unlink("ZeroGage35.set"); },
       " Cannot read Zero Gage settings file ZeroGage35.set ", false},
      {"right axis not homed", [](ZeroGageRig& r) { r.tsx->mc()->axis[r.tsx->mc()->B_axis].homed = 0; },
       " The right axis has not been homed. ", false},
      // The settings file is named by the field of view of a magnification matched within 0.01.
      {"magnification 0.8", [](ZeroGageRig& r) { r.si->nomMags[2] = 0.8; },
       " Cannot read Zero Gage settings file ZeroGage75.set ", false},
      {"magnification 1.0", [](ZeroGageRig& r) { r.si->nomMags[2] = 1.0; },
       " Cannot read Zero Gage settings file ZeroGage65.set ", false},
      {"magnification 4.0", [](ZeroGageRig& r) { r.si->nomMags[2] = 4.0; },
       " Cannot read Zero Gage settings file ZeroGage15.set ", false},
      {"magnification just outside the table", [](ZeroGageRig& r) { r.si->nomMags[2] = 1.7 + 0.011; },
       " Cannot read Zero Gage settings file ZeroGage 0.set ", false},
      {"magnification just below the table", [](ZeroGageRig& r) { r.si->nomMags[2] = 1.7 - 0.011; },
       " Cannot read Zero Gage settings file ZeroGage 0.set ", false},
      {"magnification within the table, right axis not homed",
       [](ZeroGageRig& r) {
         r.si->nomMags[2] = 1.7 - 0.009;
         r.tsx->mc()->axis[r.tsx->mc()->B_axis].homed = 0;
       },
       " The right axis has not been homed. ", false},
      {"the acquisition stops", [](ZeroGageRig& r) { r.failAt = 1; }, " Processing aborted. ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZeroGageRig r;
    c.set(r);
    const ftpInfo before = *r.si->ftp;
    const int32_t joystickTop = r.tsx->mc()->joystick_top, reportTop = r.tsx->mc()->pos_report_top;
    std::string text = r.zeroGage();
    if (text.empty() && r.app->errorMessageSTR()) text = r.app->errorMessageSTR();
    EXPECT_EQ(text, c.text) << r.cap.text();
    EXPECT_EQ(std::memcmp(&before, r.si->ftp, sizeof before), 0);
    EXPECT_EQ(r.seen.size(), c.moved ? 1u : 0u);
    EXPECT_EQ(r.number("P_MIN_MOD_PCT"), 12);
    EXPECT_NEAR(r.axis(r.tsx->mc()->A_axis), 0.3, 1e-4);
    if (r.tsx->mc()->axis[r.tsx->mc()->B_axis].homed) {
      EXPECT_NEAR(r.axis(r.tsx->mc()->B_axis), 0.4, 1e-4);
    }
    EXPECT_EQ(r.tsx->mc()->joystick_top, joystickTop);
    EXPECT_EQ(r.tsx->mc()->pos_report_top, reportTop);
    EXPECT_TRUE(r.tmp.entries().empty());
    EXPECT_TRUE(TempDir::read(r.si->ftp->logFile).empty());
  }
}

}  // namespace

namespace {

// The log's header and lines by the column table, against a transcription of it: the header
// again before the 51st line, a missing second dispersion as 0.
// Teaching the zero point where the axes stand, read over their base offsets: afterwards each
// axis shows its zero point as 5.90551 in; a zero point typed in moves that axis's origin alike.
TEST(FtpZeroGage, ATaughtZeroPointIsWhereTheAxesShowTheZeroPointCoordinate) {
  ZeroGageRig r;  // the axes at 0.3 and 0.4 in, nobody at the program
  mcInfo* mc = r.tsx->mc();
  ftpInfo* f = r.si->ftp;
  f->axisOffset[0] = 0.25, f->axisOffset[1] = -0.5;
  r.app->userSetZeroPtPos();
  EXPECT_NEAR(f->zeroPtPos[0], 0.3 - 0.25, 1e-5);
  EXPECT_NEAR(f->zeroPtPos[1], 0.4 + 0.5, 1e-5);
  EXPECT_NEAR(r.axis(mc->A_axis), 5.90551, 1e-5);
  EXPECT_NEAR(r.axis(mc->B_axis), 5.90551, 1e-5);
  EXPECT_NE(r.cap.text().find("FTP zero point taught without the user: Left Zero Pt Pos"), std::string::npos);
  auto* left = dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_LEFT_ZERO_POINT_POS"));
  ASSERT_NE(left, nullptr);
  EXPECT_NEAR(left->numberInUnits(14), 0.05, 1e-5);
  ::unlink((r.here.path() + "/cal.txt").c_str());
  left->numberInUnits(0.55, 14);
  EXPECT_NEAR(r.axis(mc->A_axis), 5.90551 - 0.5, 1e-5);
  EXPECT_NEAR(r.axis(mc->B_axis), 5.90551, 1e-5);
  // The right one alike, into its own place; both go into the calibration file.
  auto* right = dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_RIGHT_ZERO_POINT_POS"));
  ASSERT_NE(right, nullptr);
  right->numberInUnits(1.4, 14);
  EXPECT_NEAR(f->zeroPtPos[0], 0.55, 1e-9);
  EXPECT_NEAR(f->zeroPtPos[1], 1.4, 1e-9);
  EXPECT_NEAR(r.axis(mc->A_axis), 5.90551 - 0.5, 1e-5);
  EXPECT_NEAR(r.axis(mc->B_axis), 5.90551 - 0.5, 1e-5);
  const std::string cal = TempDir::read("cal.txt");
  const size_t at = cal.find("FTPZeroPtPos");
  ASSERT_NE(at, std::string::npos) << cal;
  double written[2] = {};
  ASSERT_EQ(std::sscanf(cal.c_str() + at, "FTPZeroPtPos %lf %lf", &written[0], &written[1]), 2) << cal;
  EXPECT_NEAR(written[0], 0.55, 1e-9);
  EXPECT_NEAR(written[1], 1.4, 1e-9);
  // While the application sets its own cells it does not react to them.
  r.app->withoutCellReactions([&] { right->numberInUnits(1.3, 14); });
  EXPECT_NEAR(f->zeroPtPos[1], 1.4, 1e-9);
  // Without base offsets no origin is touched.
  f->axisOffset[0] = f->axisOffset[1] = INFINITY;
  left->numberInUnits(2.0, 14);
  EXPECT_NEAR(r.axis(mc->A_axis), 5.90551 - 0.5, 1e-5);
}

// The two system dispersions of the magnification in use close the line, in their order; one the
// record does not count, or one without a value, is logged as 0.
TEST(FtpZeroGageLog, TheSystemDispersionsOfTheMagnification) {
  const struct {
    int32_t count;
    double first, second;
    const char* tail;
  } cases[] = {{2, 0.25, -0.5, "    0.250000       -0.500000    \n"},
               {1, 0.25, -0.5, "    0.250000        0.000000    \n"},
               {0, 0.25, -0.5, "    0.000000        0.000000    \n"},
               {2, HUGE_VAL, 0.125, "    0.000000        0.125000    \n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    MeasureRig r;
    ftpInfo* f = r.si->ftp;
    const std::string log = r.dir / "zg.log";
    std::snprintf(f->logFile, sizeof f->logFile, "%s", log.c_str());
    f->magIndex = 2;
    f->numDisper = c.count;
    f->disper[2][0] = c.first, f->disper[2][1] = c.second;
    f->disper[0][0] = f->disper[0][1] = 9;  // another magnification's
    r.app->logZeroGageInfo(r.si);
    const std::string text = TempDir::read(log);
    ASSERT_GE(text.size(), std::strlen(c.tail)) << text;
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.tail)), c.tail) << text;
  }
}

TEST(FtpZeroGageLog, HeaderEveryFiftyLinesAndTheColumnsOfEach) {
  UtcZone utc;
  TempDir dir;
  const std::string log = dir / "ftp.log";
  ftp_zero_gage_log_restart();
  ftpZeroGageLogValues v;
  v.fov = 35, v.scanLen = 50, v.time = 1767225600 + 3723, v.temperature = 22.345;
  v.pistonA = -0.00123, v.tiltXA = 0.0456, v.tiltYA = -1.25, v.pistonB = 0.5, v.tiltXB = 12.5, v.tiltYB = -0.001;
  v.disper1 = 0.123456, v.disper2 = 0;
  std::string expected;
  for (int i = 1; i <= 51; ++i) {
    ftp_log_zero_gage_line(log.c_str(), 1000000, 500000, v);
    if (i != 1 && i != 51) continue;
    char args[512];
    std::snprintf(args, sizeof args, "zglog %d %.17g %d %lld %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", i,
                  v.fov, int(v.scanLen), static_cast<long long>(v.time), v.temperature, v.pistonA, v.tiltXA, v.tiltYA,
                  v.pistonB, v.tiltXB, v.tiltYB, v.disper1, v.disper2);
    ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py", {args});
    ASSERT_TRUE(a.ok()) << a.text();
    expected += a.out;
  }
  const std::string text = TempDir::read(log);
  const std::string header = expected.substr(0, expected.find('\n') + 1);
  // Lines 1 and 51 follow a header; 2 to 50 do not.
  EXPECT_EQ(text.rfind(expected.substr(0, expected.find('\n', header.size()) + 1), 0), 0u) << text;
  EXPECT_NE(text.find(expected.substr(expected.find('\n', header.size()) + 1)), std::string::npos) << text;
  size_t headers = 0;
  for (size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) ++headers;
  EXPECT_EQ(headers, 2u);
  EXPECT_NE(text.find(" ZEROGAGE     51  35    50   01-Jan-2026 01:02:03 "), std::string::npos);
  // Without a log file nothing is written and nothing is counted.
  ftp_zero_gage_log_restart();
  ftp_log_zero_gage_line("", 1000000, 500000, v);
  ftp_log_zero_gage_line(log.c_str(), 1000000, 500000, v);
  EXPECT_NE(TempDir::read(log).find(" ZEROGAGE      1  35 "), std::string::npos);
}

}  // namespace

namespace {

TEST(FtpPositions, GotoMeasurePositionsBySetupAndNumber) {
  struct Row {
    const char* name;
    int32_t setup, meas;
    float left, right;  // where the axes end
  } rows[] = {
      {"right side, second of two", 9, 2, 0, -0.25f},
      {"both sides, second of two", 10, 2, 0.5f, -0.25f},
      {"both sides, one", 6, 3, 0.5f, 0.75f},
      {"right side, one", 5, 3, 0, 0.75f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MeasureRig r;
    r.position("P_PITCH_MEAS_POS", 1.5);
    r.sel("P_SETUP_TYPE")->selectionKey(row.setup);
    r.app->setMeasNumberSelections();
    r.sel("P_MEAS_NUMBER")->selectionKey(row.meas);
    rt::CharString* t = r.app->execGotoMeasPos(1);
    EXPECT_EQ(t, nullptr) << (t ? t->str() : "");
    EXPECT_NEAR(r.axis(r.tsx->mc()->A_axis), row.left, 1e-4);
    EXPECT_NEAR(r.axis(r.tsx->mc()->B_axis), row.right, 1e-4);
    // Pitch and roll go with the first position only.
    EXPECT_NEAR(r.axis(r.tsx->mc()->p_axis), row.meas == 2 ? 0 : 1.5, 5e-3);
  }
  MeasureRig r;
  r.sel("P_SETUP_TYPE")->selectionKey(6);
  r.position("P_RIGHT_MEAS_POS_1", HUGE_VAL);
  EXPECT_EQ(r.app->execGotoMeasPos(0), nullptr);
  EXPECT_NEAR(r.axis(r.tsx->mc()->A_axis), 0, 1e-4);
  rt::CharString* t = r.app->execGotoMeasPos(1);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->str(), " Measure position(s) have not been set. ");
  t->free();
}

TEST(FtpPositions, TaughtPositionsAndTheZeroPoint) {
  MeasureRig r;
  mcInfo* mc = r.tsx->mc();
  ASSERT_EQ(mc_push_joystick(mc, 0), 0);
  ASSERT_EQ(mc_coordinate(mc, mc->A_axis, mc->B_axis, 1.25f, -0.5f), 0);
  ASSERT_EQ(mc_wait_for_stop(mc, 8), 0);
  ASSERT_EQ(mc_pop_joystick(mc), 0);
  r.app->userSetLeftMeasPos();
  r.app->userSetRightMeasPos2();
  EXPECT_NEAR(dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_LEFT_MEAS_POS"))->numberInUnits(14), 1.25, 1e-4);
  EXPECT_NEAR(dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_RIGHT_MEAS_POS_2"))->numberInUnits(14), -0.5, 1e-4);
  // Without a split camera only the left axis goes to the zero point.
  r.si->splitDir = 0;
  r.si->ftp->zeroPtPos[0] = 1.0;
  userAbortFlag = 0;
  r.app->userGotoZeroPtPos();
  EXPECT_EQ(userAbortFlag, 0) << r.app->errorMessageSTR();
  EXPECT_NEAR(r.axis(mc->A_axis), 5.90551, 1e-4);
  EXPECT_NEAR(r.axis(mc->B_axis), -0.5, 1e-4);
}

// The live DMI read-out reads both DMIs until the user interrupts it, which is no error; without an
// instrument board there is nothing to read.
TEST(FtpPositions, TheDmiReadoutEndsWhenTheUserInterrupts) {
  MeasureRig r;
  install_instrument_layers();
  r.app->errorMessageSTR("");
  userAbortFlag = 1;  // the interruption already waiting
  r.app->userReadDMIs();
  EXPECT_STREQ(r.app->errorMessageSTR(), "") << r.cap.text();
  r.si->board_type = 0;
  userAbortFlag = 0;
  r.app->userReadDMIs();
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no instrument board. ");
  EXPECT_EQ(userAbortFlag, 1);
  r.si->board_type = 7;
  // Without a temperature controller the temperature read-out refuses.
  r.app->errorMessageSTR("");
  r.app->userReadTemperature();
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no temperature sensor. ");
  ftp_axis_position = nullptr;
  inst_reset_sequences();
  ftp_attach_sequences();
}

// Each reading takes the left DMI first and then the right one, each from its own controller
// axis; the interruption after the first reading ends the read-out.
std::vector<int> g_dmi_axes_read;
int distinct_dmi_counts(sysInfo* si, int axis, double* counts) {
  g_dmi_axes_read.push_back(axis);
  *counts = axis == si->motionCtrlInfo->a_axis ? 101135 : -50000;
  if (g_dmi_axes_read.size() == 2) userAbortFlag = 1;
  return 0;
}

TEST(FtpPositions, TheDmiReadoutReadsTheLeftThenTheRightDmi) {
  MeasureRig r;
  mcInfo* mc = r.tsx->mc();
  ASSERT_NE(mc->a_axis, mc->b_axis);
  g_dmi_axes_read.clear();
  ftp_axis_position = &distinct_dmi_counts;
  r.app->errorMessageSTR("");
  userAbortFlag = 0;
  r.app->userReadDMIs();
  EXPECT_STREQ(r.app->errorMessageSTR(), "") << r.cap.text();
  EXPECT_EQ(g_dmi_axes_read, (std::vector<int>{mc->a_axis, mc->b_axis}));
  userAbortFlag = 0;
  ftp_axis_position = nullptr;
}

// Each axis is checked before it moves: missing, then homed, each with its own message.
TEST(FtpPositions, EachAxisMissingOrNotHomed) {
  const struct {
    int role;
    bool missing;
    const char* text;
  } rows[] = {{0, true, " There is no left axis. "},   {0, false, " The left axis has not been homed. "},
              {1, true, " There is no right axis. "},  {1, false, " The right axis has not been homed. "},
              {2, true, " There is no pitch axis. "},  {2, false, " The pitch axis has not been homed. "},
              {3, true, " There is no roll axis. "},   {3, false, " The roll axis has not been homed. "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    MeasureRig r;
    mcInfo* mc = r.tsx->mc();
    uint16_t* axes[4] = {&mc->A_axis, &mc->B_axis, &mc->p_axis, &mc->r_axis};
    const uint16_t axis = *axes[row.role];
    if (row.missing) *axes[row.role] = MC_AXIS_NOT_FOUND;
    else mc->axis[axis].homed = 0;
    const ftpOutcome o = r.app->checkGaugeAxis(mc, row.role, true);
    EXPECT_STREQ(o.msg ? messageText(o.msg) : "(none)", row.text);
    // The measure positions of both sides and the angles meet the same check on the way.
    if (row.role < 2 || !row.missing) {
      r.sel("P_SETUP_TYPE")->selectionKey(6);
      r.position("P_PITCH_MEAS_POS", 0.5);
      r.position("P_ROLL_MEAS_POS", 0.25);
      rt::CharString* t = r.app->execGotoMeasPos(1);
      EXPECT_STREQ(t ? t->str() : "(none)", row.text);
      if (t) t->free();
    }
    if (!row.missing) mc->axis[axis].homed = 1;
    *axes[row.role] = axis;
  }
  // Without a zero point there is nowhere to go.
  MeasureRig r;
  r.si->ftp->zeroPtPos[0] = DBL_MAX;
  r.app->errorMessageSTR("");
  userAbortFlag = 0;
  r.app->userGotoZeroPtPos();
  EXPECT_STREQ(r.app->errorMessageSTR(), " Zero Point position(s) have not been set. ");
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
}

// Teaching the zero point asks the user: to set one where none was, to change one that moved by
// a micrometre or more, and tells one that moved less that it is unchanged; in millimetres with
// three decimals or inches with four.
TEST(FtpPositions, TheZeroPointQuestions) {
  MeasureRig r;
  const int32_t saved = interactiveMode;
  interactiveMode = 1;
  gp_backgroundModeFlag = 1;  // nobody answers: each question is logged
  const double um = 0.001 / 25.4;  // one micrometre in inches
  const struct {
    double before, now;
    bool metric;
    const char* text;
  } rows[] = {{DBL_MAX, 1.5, true, " OK to set Left Zero Pt Pos to 38.100 mm ? "},
              {DBL_MAX, 1.5, false, " OK to set Left Zero Pt Pos to 1.5000 in ? "},
              {1.0, 1.0 + um * 1.01, true, " OK to change Left Zero Pt Pos from 25.400 to 25.401 mm ? "},
              {1.0, 1.0 + um * 0.99, true, " Left Zero Pt Pos is effectively unchanged from 25.400 mm "},
              {1.0, 1.0 - um * 0.99, false, " Left Zero Pt Pos is effectively unchanged from 1.0000 in "},
              {1.0, 1.0 - um * 1.01, false, " OK to change Left Zero Pt Pos from 1.0000 to 1.0000 in ? "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    CapturePrintf log;
    (void)r.app->zeroPointConfirmed("Left Zero Pt Pos", row.before, row.now, row.metric);
    EXPECT_NE(log.text().find(row.text), std::string::npos) << log.text();
  }
  interactiveMode = saved;
  gp_backgroundModeFlag = 0;
}

// A setup with one measure position has no second one to compute: refused before any question.
TEST(FtpPositions, AnOffsetNeedsASetupOfTwoPositions) {
  MeasureRig r;
  r.sel("P_SETUP_TYPE")->selectionKey(5);
  r.app->errorMessageSTR("");
  userAbortFlag = 0;
  r.app->userEnterPosOffset();
  EXPECT_STREQ(r.app->errorMessageSTR(), " The current Setup Type does not require two measurement positions. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NEAR(dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_RIGHT_MEAS_POS_1"))->numberInUnits(14), 0.75, 1e-9);
  userAbortFlag = 0;
}

// The computed position is checked against the right axis's travel (here narrower than the
// left's): outside it the command fails, and the cell keeps the new value either way.
TEST(FtpPositions, AnOffsetOutsideTheRightAxisTravelIsOutOfRange) {
  const struct {
    double left;
    const char* text;
  } rows[] = {{2.0, ""},
              {5.0, " The Right Measure Pos control is out-of-range. "},
              {-2.0, " The Right Measure Pos control is out-of-range. "}};
  gp_backgroundModeFlag = 1;  // nobody answers: the entry's default 0 stands
  for (const auto& row : rows) {
    SCOPED_TRACE(row.left);
    MeasureRig r;
    mcInfo* mc = r.tsx->mc();
    mc->axis[mc->B_axis].travel_min = -1, mc->axis[mc->B_axis].travel_max = 3;
    mc->axis[mc->A_axis].travel_min = -3, mc->axis[mc->A_axis].travel_max = 7;
    r.sel("P_SETUP_TYPE")->selectionKey(6);
    if (SelPC* units = r.sel("P_STAGE_UNITS")) units->selectionKey(1);
    dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_LEFT_MEAS_POS"))->numberInUnits(row.left, 14);
    r.app->errorMessageSTR("");
    userAbortFlag = 0;
    r.app->userEnterPosOffset();
    EXPECT_STREQ(r.app->errorMessageSTR(), row.text);
    EXPECT_EQ(userAbortFlag, *row.text ? 1 : 0);
    EXPECT_NEAR(dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_RIGHT_MEAS_POS_1"))->numberInUnits(14), row.left, 1e-9);
  }
  gp_backgroundModeFlag = 0;
  userAbortFlag = 0;
}

TEST(FtpPositions, MoveMessageAndDmiReadoutTexts) {
  MeasureRig r;
  if (SelPC* units = r.sel("P_STAGE_UNITS")) units->selectionKey(2);
  const std::string metric = r.app->moveMessage(5.90551, 1.0, DBL_MAX, 2.5);
  if (r.sel("P_STAGE_UNITS")) {
    EXPECT_EQ(metric, " Moving left  axis to   149.99995 mm \n Moving right axis to    25.40000 mm \n"
                      " Moving roll  axis to     2.50000 deg \n");
  }
  // In inches the linear axes keep their value; the angles are always degrees.
  if (SelPC* units = r.sel("P_STAGE_UNITS")) units->selectionKey(1);
  EXPECT_EQ(r.app->moveMessage(DBL_MAX, 5.90551, -0.75, DBL_MAX),
            " Moving right axis to     5.90551 in \n Moving pitch axis to    -0.75000 deg \n");
  EXPECT_EQ(ftp_dmi_readout_text(101135, -50000, 1.0),
            "    Left          Right \n   +1.0000 mm    -0.4944 mm \n +0.039370 in  -0.019464 in \n");
}

}  // namespace

namespace {

TEST(FtpPartConfig, LoadingAppliesTheSettingsAndDrivesToTheMeasurePositions) {
  TempWorkingDir here;
  MeasureRig r;
  r.sel("P_SETUP_TYPE")->selectionKey(6);
  r.position("P_LEFT_MEAS_POS", 1.5);
  r.position("P_RIGHT_MEAS_POS_1", -0.5);
  rt::CharString* e = r.app->saveSettingsTo("part.set");
  ASSERT_EQ(e, nullptr) << (e ? e->str() : "");
  r.position("P_LEFT_MEAS_POS", 0.25);
  r.position("P_RIGHT_MEAS_POS_1", 0.25);
  rt::CharString* t = r.app->loadPartConfigFrom("part.set");
  EXPECT_EQ(t, nullptr) << (t ? t->str() : "");
  EXPECT_NEAR(r.axis(r.tsx->mc()->A_axis), 1.5, 1e-4);
  EXPECT_NEAR(r.axis(r.tsx->mc()->B_axis), -0.5, 1e-4);
  // A settings file that is not there moves nothing.
  t = r.app->loadPartConfigFrom("none.set");
  ASSERT_NE(t, nullptr);
  t->free();
  EXPECT_NEAR(r.axis(r.tsx->mc()->A_axis), 1.5, 1e-4);
}

TEST(FtpPartConfig, AZeroPointTypedInMillimetresIsKeptInInches) {
  MeasureRig r;
  auto* cell = dynamic_cast<NumPC*>(r.app->valueCellWithIdent("P_LEFT_ZERO_POINT_POS"));
  ASSERT_NE(cell, nullptr);
  cell->numberInUnits(25.4, 19);
  EXPECT_NEAR(r.si->ftp->zeroPtPos[0], 1.0, 1e-9);
}

TEST(FtpPartConfig, TheGaugeButtonsInTheirPlaces) {
  MeasureRig r;
  rt::OrdCltn* list = r.app->actuators();
  const int settings = list->offsetOf(r.app->lookupCell("APP/B_LOAD_SETTINGS"));
  ASSERT_GE(settings, 0);
  EXPECT_STREQ(static_cast<ParamCell*>(list->at(settings + 1))->identSTR(), "B_LOAD_PART_CONFIG");
  const char* before[] = {"B_ZERO_GAGE", "B_GOTO_ZERO_POINT_POS", "B_SET_ZERO_POINT_POS", "B_GOTO_MEAS_POS",
                          "B_SET_LEFT_MEAS_POS", "B_SET_RIGHT_MEAS_POS_1", "B_SET_RIGHT_MEAS_POS_2",
                          "B_ENTER_POS_OFFSET", "B_SET_PITCH_MEAS_POS", "B_SET_ROLL_MEAS_POS", "B_RESET_DMI",
                          "B_READ_DMIS", "B_READ_TEMPERATURE", "B_ZERO_DMIS", "B_EDIT_MATERIALS_FILE",
                          "B_RESAVE_MATERIALS_FILE", "B_RELOAD_MATERIALS_FILE", "B_MISC"};
  const int first = list->offsetOf(r.app->lookupCell("APP/B_ZERO_GAGE"));
  ASSERT_GE(first, 0);
  for (int i = 0; i < int(std::size(before)); ++i) {
    auto* b = static_cast<ParamCell*>(list->at(first + i));
    EXPECT_STREQ(b->identSTR(), before[i]);
    // Each button answers: its operation is the gauge's own.
    if (auto* a = dynamic_cast<ActPC*>(b); a && i + 1 < int(std::size(before))) {
      EXPECT_TRUE(r.app->respondsTo(a->actionSelector())) << before[i];
    }
  }
}

}  // namespace

namespace {

// A system error file named with a directory, or a name too long to be one of the calibration
// directory's, stops the measurement before anything is acquired.
TEST(FtpMeasure, ASystemErrorNameThatIsNoFileOfTheCalibrationsStopsTheRun) {
  for (const char* name : {"../elsewhere.dat", "a_name_longer_than_twenty.dat"}) {
    SCOPED_TRACE(name);
    MeasureRig r;
    if (BoolPC* sub = r.flag("P_SUB_SYS_ERR")) sub->state(1);
    auto* file = dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_SYS_ERR_FILE"));
    ASSERT_NE(file, nullptr);
    file->string(name);
    const std::string shown = r.measure(6, 3);
    EXPECT_NE(shown, "");
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_TRUE(r.seen.empty());
  }
}

// A rectangular acquisition mask narrows the acquisition to its bounds and is not passed on; one
// that does not cover the camera, or covers nothing, refuses.
TEST(FtpMeasure, TheAcquisitionMaskNarrowsTheWindow) {
  struct Case {
    const char* name;
    windowInfo maskWindow, rect;
    std::string shown;
  } cases[] = {
      {"rectangle", {0, 0, kW, kH}, {100, 50, 100, 100}, ""},
      {"empty", {0, 0, kW, kH}, {0, 0, 0, 0}, " Empty acquisition mask. "},
      {"another camera", {0, 0, kW / 2, kH}, {0, 0, 10, 10}, " Mask editor does not match current camera. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    mask m;
    dm_init_mask(&m);
    ASSERT_EQ(dm_resize_mask(&m, &c.maskWindow, 0), 0);
    m.bits = 1;
    const int stride = mask_padded_width(m.window);
    std::memset(m.matrix, 0, size_t(stride) * size_t(m.window.height));
    // The mask keeps its rows from the bottom of the image up.
    for (int y = c.rect.y; y < c.rect.y + c.rect.height; ++y)
      std::memset(m.matrix + size_t(m.window.height - 1 - y) * stride + c.rect.x, 1, size_t(c.rect.width));
    auto* holder = rt::make<FtpTestMaskHolder>();
    holder->held = &m;
    r.app->instrumentParts(r.cal, holder, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.measure(6, 3), c.shown) << r.cap.text();
    if (c.shown.empty()) {
      ASSERT_EQ(r.seen.size(), 1u);
      EXPECT_EQ(r.seen[0].window.x, c.rect.x);
      EXPECT_EQ(r.seen[0].window.y, c.rect.y);
      EXPECT_EQ(r.seen[0].window.width, c.rect.width);
      EXPECT_EQ(r.seen[0].window.height, c.rect.height);
      EXPECT_FALSE(r.seen[0].masked);
    } else {
      EXPECT_TRUE(r.seen.empty());
    }
    r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
    holder->free();
    dm_free_mask(&m);
  }
}

// A stage pattern's point acquires through the gauge's own sequence.
TEST(FtpMeasure, AcquireByNameIsTheGaugesAcquisition) {
  MeasureRig r;
  r.sel("P_SETUP_TYPE")->selectionKey(6);
  r.app->perform(rt::sel<"acquire">);
  EXPECT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.app->cnMatValid(0), 1);
}

// A loaded scan's analysis record fills the dispersion, average k0 and material cells of the
// surfaces it has; a value never set (the largest float) leaves its cell as it was.
TEST(FtpMeasure, TheScanAnalysisRecordFillsTheDispersionCells) {
  MeasureRig r;
  auto cell = [&](const char* ident) -> NumDC* {
    for (NumDC* c : r.app->ftpData()->diagnostics)
      if (c && c->identSTR() && std::strcmp(c->identSTR(), ident) == 0) return c;
    return nullptr;
  };
  const char* const idents[] = {"A_SYS_DISPER_1",    "A_SYS_AVG_K0_1",      "A_MATERIAL_A_PCOR",
                                "A_MATERIAL_A_DISPER", "A_SYS_DISPER_2",    "A_SYS_AVG_K0_2",
                                "A_MATERIAL_B_PCOR", "A_MATERIAL_B_Disper"};
  for (const char* ident : idents) {
    ASSERT_NE(cell(ident), nullptr) << ident;
    cell(ident)->number(-7);
  }
  r.app->perform(rt::sel<"setDiagnosticAttrsFromFda:">, rt::Value::record(nullptr, 0));
  EXPECT_EQ(cell("A_SYS_DISPER_1")->number(), -7) << "no record changes nothing";
  fdaParms p{};
  p.num_disper = 1;
  p.sys_disper[0] = 0.25f, p.sys_avg_k0[0] = kNoFloat, p.matl_pcor[0] = -0.125f, p.matl_disper[0] = 0.5f;
  p.sys_disper[1] = p.sys_avg_k0[1] = p.matl_pcor[1] = p.matl_disper[1] = 3;
  r.app->perform(rt::sel<"setDiagnosticAttrsFromFda:">, rt::Value::record(&p, 0));
  constexpr int32_t kRadians = 36;
  EXPECT_DOUBLE_EQ(cell("A_SYS_DISPER_1")->numberInUnits(kRadians), 0.25);
  EXPECT_EQ(cell("A_SYS_AVG_K0_1")->number(), -7) << "a value never set is skipped";
  EXPECT_DOUBLE_EQ(cell("A_MATERIAL_A_PCOR")->numberInUnits(kRadians), -0.125);
  EXPECT_DOUBLE_EQ(cell("A_MATERIAL_A_DISPER")->numberInUnits(kRadians), 0.5);
  for (const char* ident : {"A_SYS_DISPER_2", "A_SYS_AVG_K0_2", "A_MATERIAL_B_PCOR", "A_MATERIAL_B_Disper"})
    EXPECT_EQ(cell(ident)->number(), -7) << ident << ": one surface only";
  p.num_disper = 2;
  r.app->perform(rt::sel<"setDiagnosticAttrsFromFda:">, rt::Value::record(&p, 0));
  EXPECT_DOUBLE_EQ(cell("A_SYS_AVG_K0_2")->number(), 3);
  EXPECT_DOUBLE_EQ(cell("A_MATERIAL_B_Disper")->numberInUnits(kRadians), 3);

  // Loading a scan data file hands the gauge the analysis record the load used: the table of
  // the load's parameter file.
  TempWorkingDir here;
  const std::string scan = here.path() + "/tilt.swl";
  const ScriptAnswer made = run_python_cached(std::string(TS_TOOLS_DIR) + "/make_swl_scan.py", {"tilt", script_output(scan)});
  ASSERT_TRUE(made.ok()) << made.text();
  std::ofstream("disp.parm") << "num_disper 2\nsys_disper 0 0.375\nsys_avg_k0 1 9.5\nmatl_pcor 1 -0.0625\n";
  auto* parm = dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_LOAD_SWLI_PARM_FILE"));
  ASSERT_NE(parm, nullptr);
  parm->string("disp.parm");
  for (const char* ident : idents) cell(ident)->number(-7);
  userAbortFlag = 0;
  rt::CharString* answer = r.app->loadSwliFrom(scan.c_str());
  EXPECT_EQ(answer, nullptr) << (answer ? answer->str() : "");
  EXPECT_NEAR(cell("A_SYS_DISPER_1")->numberInUnits(kRadians), 0.375, 1e-7);
  EXPECT_NEAR(cell("A_SYS_AVG_K0_2")->number(), 9.5, 1e-6);
  EXPECT_NEAR(cell("A_MATERIAL_B_PCOR")->numberInUnits(kRadians), -0.0625, 1e-7);
  for (const char* ident : {"A_SYS_AVG_K0_1", "A_MATERIAL_A_PCOR", "A_SYS_DISPER_2", "A_MATERIAL_B_Disper"})
    EXPECT_EQ(cell(ident)->number(), -7) << ident << ": not in the parameter file";
  if (answer) answer->free();
}

TEST(FtpMeasure, ANewObjectiveIsTheGaugesMagnification) {
  MeasureRig r;
  r.ctl->index = 3;
  r.app->perform(rt::sel<"newObjective">);
  EXPECT_EQ(r.si->ftp->magIndex, 3);
  EXPECT_EQ(r.si->ftp->objIndex, 3);
}

// Data loaded from a file leave their camera behind: the next acquisition takes the instrument's
// camera again, tells the calibration and the masks so, and keeps none of the loaded data's
// results, not even the first measurement of a pair that would otherwise stay beside the second.
TEST(FtpAcquireSettings, AfterLoadedDataTheInstrumentsCameraAndNoOldResults) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "data loaded between" : "nothing between");
    MeasureRig r;
    auto* holder = rt::make<FtpTestMaskHolder>();
    r.app->instrumentParts(r.cal, holder, nullptr, nullptr, nullptr);
    ASSERT_EQ(r.measure(10, 1), "") << r.cap.text();
    ASSERT_TRUE(r.app->ftpData()->surfaces.heightValid[kFtpSurfA]);
    const int calBefore = r.cal->contexts, masksBefore = holder->contexts;
    // The loaded file's camera was another one.
    if (loaded) r.app->cameraContext(1)->liveData(0)->worldCoordExtent((640u << 16) | 480u);
    ASSERT_EQ(r.measure(10, 2), "") << r.cap.text();
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].settings.camera_width, kW);
    EXPECT_EQ(r.seen[0].settings.camera_height, kH);
    EXPECT_EQ(r.seen[0].window.width, kW);
    EXPECT_EQ(r.app->cameraCoordExtent(), (uint32_t(kW) << 16) | uint32_t(kH));
    EXPECT_EQ(r.app->cameraState().context, 2);
    EXPECT_EQ(r.app->cameraState().liveData, 1);
    EXPECT_EQ(r.cal->contexts - calBefore, loaded ? 1 : 0);
    EXPECT_EQ(holder->contexts - masksBefore, loaded ? 1 : 0);
    const ftpSurfaces& s = r.app->ftpData()->surfaces;
    EXPECT_EQ(s.heightValid[kFtpSurfA], loaded ? 0 : 1);
    EXPECT_EQ(s.heightValid[kFtpSurfC], loaded ? 0 : 1);
    EXPECT_EQ(r.app->cnMatValid(1), loaded ? 0 : 1);
    EXPECT_EQ(s.heightValid[kFtpSurfB], 1);
    EXPECT_EQ(r.app->cnMatValid(2), 1);
    r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
    holder->free();
  }
}

// Automatic focus needs the gauge's focus axis, automatic tilt its two tilt axes, both a motion
// controller: the run stops with the reason before anything is scanned.
TEST(FtpAcquireSettings, FocusAndTiltRefuseWithoutTheirAxes) {
  enum Missing { kFocusAxis, kPitchAxis, kController };
  struct Case {
    const char* name;
    bool focus, tilt;
    Missing missing;
    const char* shown;
  } cases[] = {
      {"focus, no focus axis", true, false, kFocusAxis,
       " Cannot do automatic focus adjustment.\n Incorrect stage configuration. "},
      {"focus, no controller", true, false, kController,
       " Cannot do automatic focus adjustment.\n There is no active motion controller for this instrument. "},
      {"tilt, no pitch axis", false, true, kPitchAxis, " Cannot do automatic tilt adjustment. \n There are no tilt axes. "},
      {"tilt, no controller", false, true, kController,
       " Cannot do automatic tilt adjustment. \n There is no active motion controller for this instrument. "},
      {"both, no pitch axis", true, true, kPitchAxis, " Cannot do automatic tilt adjustment. \n There are no tilt axes. "},
      {"tilt, focus axis missing", false, true, kFocusAxis, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    r.flag("P_FOCUS")->state(c.focus);
    r.flag("P_AUTO_TILT")->state(c.tilt);
    mcInfo* mc = r.tsx->mc();
    uint16_t* axis = c.missing == kFocusAxis ? &mc->A_axis : &mc->p_axis;
    const uint16_t kept = *axis;
    if (c.missing == kController) r.si->motionCtrlInfo = nullptr;
    else *axis = MC_AXIS_NOT_FOUND;
    r.sel("P_SETUP_TYPE")->selectionKey(6);
    userAbortFlag = 0;
    r.app->errorMessageSTR("");
    r.app->perform(rt::sel<"acquire">);
    const std::string shown = r.app->errorMessageSTR() ? r.app->errorMessageSTR() : "";
    EXPECT_EQ(shown, c.shown) << r.cap.text();
    EXPECT_EQ(userAbortFlag, c.shown[0] ? 1 : 0);
    EXPECT_EQ(r.seen.size(), c.shown[0] ? 0u : 1u);
    *axis = kept;
    r.si->motionCtrlInfo = mc;
  }
}

// The focus and tilt settings reach the scan as each is switched on: the delay in milliseconds,
// hardware focus and tilt modes as mode 1, the focus scan's settings with either, and the one
// minimum modulation that focus and tilt share (typed into the tilt's cell).
TEST(FtpAcquireSettings, FocusAndTiltSettingsAsEachIsOn) {
  struct Case {
    bool focus, tilt;
    int32_t delay, focusMode, tiltMode, surfaces, scanRate;
    float minMod;
  } cases[] = {
      {false, false, 0, 0, 0, 0, 0, 0},
      {true, false, 250, 1, 0, 2, 5, 9},
      {false, true, 250, 0, 1, 2, 5, 9},
      {true, true, 250, 1, 1, 2, 5, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "focus " << c.focus << " tilt " << c.tilt);
    MeasureRig r;
    r.flag("P_FOCUS")->state(c.focus);
    r.flag("P_AUTO_TILT")->state(c.tilt);
    r.position("P_FOCUS_TILT_DELAY", 0.25);
    r.sel("P_FOCUS_MODE")->selectionKey(2);
    r.sel("P_AUTO_TILT_MODE")->selectionKey(2);
    r.position("P_AUTO_TILT_MIN_MOD_PCT", 9);
    r.position("P_FOCUS_N_SURFACES", 2);
    r.sel("P_FOCUS_SCAN_RATE")->selectionKey(5);
    ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
    ASSERT_EQ(r.seen.size(), 1u);
    const acqParms& ap = r.seen[0].settings;
    EXPECT_EQ(ap.focus, c.focus);
    EXPECT_EQ(ap.auto_tilt, c.tilt);
    EXPECT_EQ(ap.focus_tilt_delay, c.delay);
    EXPECT_EQ(ap.focus_mode, c.focusMode);
    EXPECT_EQ(ap.auto_tilt_mode, c.tiltMode);
    EXPECT_EQ(ap.focus_n_surfaces, c.surfaces);
    EXPECT_EQ(ap.focus_scan_rate, c.scanRate);
    EXPECT_FLOAT_EQ(float(ap.focus_min_mod_pct), c.minMod);
  }
}

// The scan's focus height map is kept for "Scan Focus Height Map" while a window shows that cell,
// and shown with diagnostics on; the next run starts without it.
TEST(FtpAcquireSettings, TheScanFocusMapWhileAWindowShowsIt) {
  const int32_t diagnostics = startupSettings.diagnosticsEnabled;
  for (bool shown : {false, true})
    for (bool diag : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "shown " << shown << " diagnostics " << diag);
      MeasureRig r;
      DataCell* cell = r.app->ftpData()->scanFocusMap;
      ASSERT_NE(cell, nullptr);
      EXPECT_STREQ(cell->identSTR(), "D_SCAN_FOCUS_DIAG");
      auto* window = rt::make<FtpTestMaskHolder>();
      if (shown) cell->addDependent(window);
      startupSettings.diagnosticsEnabled = diag;
      r.fillFocusMap = true;
      r.flag("P_FOCUS")->state(1);
      ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
      ASSERT_EQ(r.seen.size(), 1u);
      EXPECT_EQ(r.seen[0].settings.scan_focus_height_mat, shown ? r.app->measurement().scanFocusHeightMatPtr() : nullptr);
      EXPECT_EQ(r.seen[0].settings.scan_focus_inten_mat, nullptr);
      EXPECT_EQ(r.app->measurement().scanFocusHeightMatValid(), shown && diag ? 1 : 0);
      // Without focus the next run scans no focus map and the last one is gone.
      r.flag("P_FOCUS")->state(0);
      ASSERT_EQ(r.measure(6, 3), "");
      EXPECT_EQ(r.seen[0].settings.scan_focus_height_mat, nullptr);
      EXPECT_EQ(static_cast<datamat*>(r.app->measurement().scanFocusHeightMatPtr())->matrix, nullptr);
      EXPECT_EQ(r.app->measurement().scanFocusHeightMatValid(), 0);
      startupSettings.diagnosticsEnabled = diagnostics;
      if (shown) cell->removeDependent(window);
      window->free();
    }
}

// The scan's map gives the application its peak and valley (numpy's, over the valid points, the
// first of equal ones in row order); a scan without a valid point stops the run.
TEST(FtpAcquireSettings, PeakAndValleyOfTheScannedMap) {
  MeasureRig r;
  ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
  const datamat* m = static_cast<const datamat*>(r.app->cnmatPtr(0));
  TempDir dir;
  const std::string path = dir / "map.bin";
  {
    std::ofstream out(path, std::ios::binary);
    const int32_t head[4] = {m->window.x, m->window.y, m->window.width, m->window.height};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(m->matrix), std::streamsize(sizeof(int32_t)) * m->window.width * m->window.height);
  }
  ScriptAnswer numpy = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py", {"peakval", script_input(path)});
  ASSERT_TRUE(numpy.ok()) << numpy.text();
  std::istringstream in(numpy.out);
  long long peak = 0, valley = 0, pv = 0, px = 0, py = 0, vx = 0, vy = 0, n = 0;
  double mean = 0;
  ASSERT_TRUE(in >> peak >> valley >> pv >> mean >> px >> py >> vx >> vy >> n) << numpy.out;
  const auto* got = static_cast<const peakvalInfo*>(r.app->peakvalInfoPtr());
  EXPECT_EQ(got->peak, peak);
  EXPECT_EQ(got->valley, valley);
  EXPECT_EQ(got->pv, pv);
  EXPECT_NEAR(got->mean, mean, 1e-9 * std::fabs(mean) + 1e-9);
  EXPECT_EQ(got->peak_x, px);
  EXPECT_EQ(got->peak_y, py);
  EXPECT_EQ(got->valley_x, vx);
  EXPECT_EQ(got->valley_y, vy);
  EXPECT_EQ(got->npoints, n);

  r.noValidData = true;
  EXPECT_NE(r.measure(6, 3), "");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->cnMatValid(0), 0);
  EXPECT_FALSE(r.app->ftpData()->surfaces.heightValid[kFtpSurfA]);
}

// Without a split of the camera the right side alone is acquired from the whole camera, and the
// cut into surfaces then refuses.
TEST(FtpAcquireSettings, TheRightSideOfACameraWithoutASplit) {
  MeasureRig r;
  r.si->splitFirst = 0;
  const std::string shown = r.measure(5, 3);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].window.x, 0);
  EXPECT_EQ(r.seen[0].window.width, kW);
  EXPECT_EQ(shown, " Internal error ");
  EXPECT_EQ(userAbortFlag, 1);
}

// A split coordinate of 1 is a split: the right half alone is acquired.
TEST(FtpAcquireSettings, ASplitCoordinateOfOneSplits) {
  MeasureRig one;
  one.si->splitFirst = 1;
  const std::string shown = one.measure(5, 3);
  ASSERT_EQ(one.seen.size(), 1u) << shown;
  EXPECT_EQ(one.seen[0].window.x, kW / 2);
  EXPECT_EQ(one.seen[0].window.width, kW - kW / 2);
}

// The second measurement of a pair whose first is still held keeps the first one's time; a first
// measurement takes its own.
TEST(FtpAcquireSettings, ThePairKeepsTheTimeOfItsFirstMeasurement) {
  MeasureRig r;
  ASSERT_EQ(r.measure(9, 1), "") << r.cap.text();
  const double first = r.app->timeStamp();
  EXPECT_NEAR(first, double(std::time(nullptr)), 5);
  // Each pause is the clock's move that a fresh time stamp would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(r.measure(9, 2), "") << r.cap.text();
  EXPECT_EQ(r.app->timeStamp(), first);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
  EXPECT_GT(r.app->timeStamp(), first + 0.01);
}

// Without the system error subtracted the automatic data fill is the cell's.
TEST(FtpAcquireSettings, AutoDataFillWithoutSystemError) {
  for (int fill : {1, 0}) {
    MeasureRig r;
    BoolPC* sub = r.flag("P_SUB_SYS_ERR");
    BoolPC* autoFill = r.flag("P_AUTO_DATA_FILL");
    ASSERT_TRUE(sub && autoFill);
    sub->state(0);
    autoFill->state(fill);
    ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].settings.auto_data_fill, fill);
  }
}

// The settings' texts and the values the analysis reads come from the cells and the calibration.
TEST(FtpAcquireSettings, TextsAndTheAnalysisValuesOfTheRun) {
  MeasureRig r;
  r.position("P_MEASUREMENT_ID", 4711.6);
  dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_COMMENT"))->string("left of the chamfer");
  r.sel("P_PHASE_RES")->selectionKey(1);
  ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].comment, "left of the chamfer");
  EXPECT_EQ(r.seen[0].objective, "1.7X Gauge");
  EXPECT_EQ(r.seen[0].settings.measurement_id, 4711);
  EXPECT_EQ(r.app->measurementId(), 4711);
  EXPECT_EQ(r.app->obliquityFactor(), 1.0);
  EXPECT_EQ(r.app->userPhaseRes(), 1);
  EXPECT_EQ(r.app->intfScaleFactor(), r.seen[0].settings.intf_scale_factor);
}

// The codes the scan is handed for each key of their selections: the phase resolution's code (0,
// 1, else 2) and the removed surface's fit code (0 gives -1, 1 gives 0, 3 gives 1, 7 gives 2,
// any other 3); a scan length that names no ramp of the table stops the run before the scan.
TEST(FtpAcquireSettings, CodesTheScanIsHandedForEachKey) {
  struct Case {
    const char* ident;
    int32_t key, want;
  } cases[] = {{"P_PHASE_RES", 0, 0},     {"P_PHASE_RES", 1, 1},     {"P_PHASE_RES", 2, 2},
               {"P_PHASE_RES", 3, 2},     {"P_REM_SURF_TYPE", 0, -1}, {"P_REM_SURF_TYPE", 1, 0},
               {"P_REM_SURF_TYPE", 2, 3}, {"P_REM_SURF_TYPE", 3, 1},  {"P_REM_SURF_TYPE", 4, 3},
               {"P_REM_SURF_TYPE", 6, 3}, {"P_REM_SURF_TYPE", 7, 2},  {"P_REM_SURF_TYPE", 8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ident << " " << c.key);
    MeasureRig r;
    SelPC* choice = r.sel(c.ident);
    ASSERT_NE(choice, nullptr);
    if (!choice->hasKey(c.key)) choice->addKeyLabelSTR(c.key, "key");
    choice->selectionKey(c.key);
    ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
    ASSERT_EQ(r.seen.size(), 1u);
    const acqParms& ap = r.seen[0].settings;
    EXPECT_EQ(c.ident[2] == 'P' ? int32_t(ap.phase_res_index) : int32_t(ap.rem_surf_fit), c.want);
  }
  for (int32_t key : {-1, 1}) {
    SCOPED_TRACE(key);
    MeasureRig r;
    r.si->ftp->zeroGageScanLen[2] = 0;  // the zero gage was made with no ramp either
    r.sel("P_SCAN_LENGTH")->addKeyLabelSTR(key, "none")->selectionKey(key);
    EXPECT_EQ(r.measure(6, 3), " No ramp data. ");
    EXPECT_EQ(r.seen.size(), 0u);
    EXPECT_EQ(userAbortFlag, 1);
  }
}

// The attributes record the run as it went: the scan's description and length, the tilt's
// settings and where it left the stage, the phase connection, the part's texts and numbers, the
// instrument, objective and time of the data.
TEST(FtpAcquireSettings, TheAttributesRecordTheRun) {
  MeasureRig r;
  r.ramp.hdr.rampSlope = 80;
  r.flag("P_AUTO_TILT")->state(1);
  r.tiltReached[0] = 0.125f, r.tiltReached[1] = -0.0625f;
  const std::pair<const char*, double> typed[] = {
      {"P_AUTO_TILT_X", 0.5},      {"P_AUTO_TILT_Y", -0.25}, {"P_AUTO_TILT_MAX_ADJUST", 4},
      {"P_FDA_NOISE_THRESH", 3.5}, {"P_PHASE_AVG_CNT", 2},
      {"P_TRIM_CNT", 5},           {"P_MEASUREMENT_ID", 42}, {"P_MIN_MOD_PCT", 7.5}};
  for (auto [ident, v] : typed) r.position(ident, v);
  dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_PART_NAME"))->string("window 3");
  r.sel("P_TRIM_MODE")->selectionKey(1);
  ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
  auto cell = [&](const char* ident) -> rt::Object* {
    rt::Object* c = r.app->valueCellWithIdent(ident);
    if (!c) c = app_cells::find_attribute(r.app, ident);
    EXPECT_NE(c, nullptr) << ident;
    return c;
  };
  auto number = [&](const char* ident) {
    rt::Object* c = cell(ident);
    return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : NAN;
  };
  auto text = [&](const char* ident) {
    rt::Object* c = cell(ident);
    const char* t = c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : nullptr;
    return std::string(t ? t : "(none)");
  };
  const std::pair<const char*, double> numbers[] = {
      {"A_AUTO_TILT_X", 0.5},      {"A_AUTO_TILT_Y", -0.25}, {"A_AUTO_TILT_MAX_ADJUST", 4},
      {"A_AUTO_TILT_X_POS", 0.125}, {"A_AUTO_TILT_Y_POS", -0.0625}, {"A_FDA_NOISE_THRESH", 3.5},
      {"A_PHASE_AVG_CNT", 2},      {"A_TRIM_CNT", 5},
      {"A_MEASUREMENT_ID", 42},    {"A_MIN_MOD_PCT", 7.5},   {"A_SCAN_LENGTH", 50},
      {"A_SCAN_RAMP_SLOPE", 80},   {"A_OBL_FACTOR", 1},      {"A_CAMERA_SIZE_X", kW},
      {"A_CAMERA_SIZE_Y", kH}};
  for (auto [ident, v] : numbers) EXPECT_NEAR(number(ident), v, 1e-6) << ident;
  EXPECT_EQ(app_cells::keyOf(r.app, "A_TRIM_MODE", -1), 1);
  EXPECT_EQ(app_cells::keyOf(r.app, "A_SETUP_TYPE", -1), 6);
  EXPECT_EQ(app_cells::keyOf(r.app, "A_MEAS_NUMBER", -1), 3);
  EXPECT_EQ(app_cells::stateOf(r.app, "A_AUTO_TILT"), true);
  EXPECT_EQ(text("A_SCAN_DESCR"), " 50 um bipolar");
  EXPECT_EQ(text("A_OBJECTIVE"), "1.7X Gauge");
  EXPECT_EQ(text("A_PART_NAME"), "window 3");
  rt::Object* time = cell("A_TIME");
  ASSERT_TRUE(time && time->respondsTo(rt::sel<"time">));
  EXPECT_EQ(int64_t(time->perform(rt::sel<"time">).dbl()), int64_t(r.app->timeStamp()));
  EXPECT_NEAR(double(r.app->timeStamp()), double(std::time(nullptr)), 5);
  // A tilt position the stage did not report (the largest double) shows no value, neither that
  // number nor the last run's position.
  r.tiltReached[0] = 0.25, r.tiltReached[1] = DBL_MAX;
  ASSERT_EQ(r.measure(6, 3), "") << r.cap.text();
  EXPECT_NEAR(number("A_AUTO_TILT_X_POS"), 0.25, 1e-12);
  EXPECT_EQ(number("A_AUTO_TILT_Y_POS"), HUGE_VAL);
}

// The automatic pair of setup 10 with a settings file for each position: each acquisition runs
// with its position's settings; the first gives surfaces C (left half) and A (right half), the
// second D and B, each equal to its acquisition's half of the part; a position file that is not
// there stops the pair after the first acquisition.
TEST(FtpAcquireSettings, APairWithSettingsForEachPosition) {
  TempWorkingDir here;
  MeasureRig r;
  r.sel("P_SETUP_TYPE")->selectionKey(10);
  r.app->setMeasNumberSelections();
  r.sel("P_MEAS_NUMBER")->selectionKey(3);
  auto* file1 = dynamic_cast<StrPC*>(r.app->cellWithIdent("P_POS_1_SETTINGS_FILE"));
  auto* file2 = dynamic_cast<StrPC*>(r.app->cellWithIdent("P_POS_2_SETTINGS_FILE"));
  ASSERT_TRUE(file1 && file2);
  file1->string("pos1.set");
  file2->string(" pos2.set ");
  for (auto [name, mod] : {std::pair{"pos1.set", 5.0}, std::pair{"pos2.set", 9.0}}) {
    r.position("P_MIN_MOD_PCT", mod);
    rt::CharString* e = r.app->saveSettingsTo(name);
    ASSERT_EQ(e, nullptr) << e->str();
  }
  r.position("P_MIN_MOD_PCT", 12);
  ASSERT_EQ(r.measure(10, 3), "") << r.cap.text();
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_FLOAT_EQ(r.seen[0].settings.min_mod_pct, 5);
  EXPECT_FLOAT_EQ(r.seen[1].settings.min_mod_pct, 9);
  const ftpSurfaces& s = r.app->ftpData()->surfaces;
  struct Cut {
    int surface, acquisition, x;
  } cuts[] = {{kFtpSurfC, 0, 0}, {kFtpSurfA, 0, kW / 2}, {kFtpSurfD, 1, 0}, {kFtpSurfB, 1, kW / 2}};
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.surface);
    ASSERT_TRUE(s.heightValid[c.surface]);
    const datamat& m = s.height[c.surface];
    EXPECT_EQ(m.window.x, c.x);
    EXPECT_EQ(m.window.width, kW / 2);
    long long same = 0;
    for (int y = 0; y < m.window.height; ++y)
      for (int x = 0; x < m.window.width; ++x)
        same += m.matrix[y * m.window.width + x] == r.part.at(m.window.x + x, m.window.y + y) + 1000 * c.acquisition;
    EXPECT_EQ(same, (long long)m.window.width * m.window.height);
  }
  ASSERT_EQ(::unlink("pos2.set"), 0);
  EXPECT_EQ(r.measure(10, 3).rfind(" Error loading settings file pos2.set \n", 0), 0u);
  EXPECT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.sel("P_MEAS_NUMBER")->selectionKey(), 3);
}

// Each position's settings name the masks file the mask editor loads for it: the first the whole
// camera, the second a rectangle drawn in the editor, which narrows the second acquisition alone.
TEST(FtpAcquireSettings, APairWithMasksForEachPosition) {
  TempWorkingDir here;
  MeasureRig r;
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), r.app);
  ASSERT_NE(editor, nullptr);
  editor->dfltCursorExclude();
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  auto rect = [&](float x0, float y0, float w, float h) { return draw_rectangle(editor, x0, y0, w, h); };
  // The acquisition mask of one figure drawn alone, kept in a masks file.
  auto keep = [&](Figure* fig, const char* file) {
    define_from(editor, fig, &MaskEditor::defineAcqMask);
    rt::CharString* path = rt::make<rt::CharString>((here.path() + "/" + file).c_str());
    rt::Object* notSaved = editor->saveMasksTo(path);
    path->free();
    EXPECT_EQ(notSaved, nullptr) << file;
  };
  const windowInfo inner{100, 75, 120, 90};  // across both halves, as far from the top as the bottom
  keep(rect(0, 0, kW, kH), "whole.mas");
  keep(rect(inner.x, inner.y, inner.width, inner.height), "inner.mas");
  r.sel("P_SETUP_TYPE")->selectionKey(10);
  r.app->setMeasNumberSelections();
  r.sel("P_MEAS_NUMBER")->selectionKey(3);
  r.flag("P_AUTO_LOAD_MASKS")->state(1);
  dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_MASKS_DIR"))->string(here.path().c_str());
  dynamic_cast<StrPC*>(r.app->cellWithIdent("P_POS_1_SETTINGS_FILE"))->string("pos1.set");
  dynamic_cast<StrPC*>(r.app->cellWithIdent("P_POS_2_SETTINGS_FILE"))->string("pos2.set");
  for (auto [name, masks] : {std::pair{"pos1.set", "whole.mas"}, std::pair{"pos2.set", "inner.mas"}}) {
    dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_MASKS_FILE"))->string(masks);
    rt::CharString* e = r.app->saveSettingsTo(name);
    ASSERT_EQ(e, nullptr) << e->str();
  }
  ASSERT_EQ(r.measure(10, 3), "") << r.cap.text();
  ASSERT_EQ(r.seen.size(), 2u);
  const windowInfo& first = r.seen[0].window;
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 0);
  EXPECT_EQ(first.width, kW);
  EXPECT_EQ(first.height, kH);
  const windowInfo& second = r.seen[1].window;
  EXPECT_EQ(second.x, inner.x);
  EXPECT_EQ(second.y, inner.y);
  EXPECT_EQ(second.width, inner.width);
  EXPECT_EQ(second.height, inner.height);
  EXPECT_FALSE(r.seen[1].masked) << "a rectangle narrows the window alone";
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}


}  // namespace

// The gauge end to end on its simulated instrument (ftp_gauge_rig.h): a zero gage and then a
// Measure through the program's own scan; the surfaces it cuts are compared in numpy with the
// faces the simulation drew, their planes with its wedge, the DMIs with its thickness.
namespace gauge_e2e {

TEST(FtpGaugeEndToEnd, ZeroGageThenAPlaneParallelPartOnBothSides) {
  GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  ASSERT_NO_FATAL_FAILURE(zero_gage_then_measure(r));
  ftpInfo* f = r.si->ftp;
  const SimWorld::GaugePart& part = r.world.gauge_part;
  const double back = part.thickness / 2 / kInch;
  const double count = kFtpDmiInchesPerCount * kDmiScale;  // a DMI count, inches
  const ftpSurfaces& s = r.app->ftpData()->surfaces;
  ASSERT_TRUE(s.heightValid[kFtpSurfA] && s.heightValid[kFtpSurfB]);
  TempDir dir;
  const int half = r.si->acqWidth / 2;
  for (int surface : {kFtpSurfA, kFtpSurfB}) {
    const datamat& m = s.height[surface];
    SCOPED_TRACE(surface == kFtpSurfA ? "A" : "B");
    EXPECT_EQ(m.window.x, surface == kFtpSurfA ? 0 : half);
    EXPECT_EQ(m.window.width, half);
    const Compared c = compare(r.app, m, r.world, r.si, dir, surface == kFtpSurfA ? "a" : "b");
    std::printf("[ gauge ] face %s: scale %.5f, rms(recovered - face) %.3g m, worst %.3g m, %lld points\n",
                surface == kFtpSurfA ? "A" : "B", c.scale, c.rms_diff, c.worst, c.valid);
    EXPECT_GT(c.valid, (long long)half * r.si->acqHeight * 9 / 10);
    EXPECT_LT(c.rms_diff, 2e-9) << "the face's shape after piston and tilt";
    EXPECT_NEAR(c.scale, 1, 1e-3) << "the face's sag to 0.1 %, with its sign";
  }
  // Parallelism: the planes of the two faces differ by the wedge, to 0.1 %.
  const dfAttr* h = r.app->dfattrPtr();
  EXPECT_NEAR(h->lateral_res, r.world.pitch, 1e-6 * r.world.pitch);
  const double perCount = double(h->intf_scale_factor) * h->wavelength_in / df_counts_per_fringe(h->phase_res);
  const auto a = plane_slopes(s.height[kFtpSurfA], perCount), b = plane_slopes(s.height[kFtpSurfB], perCount);
  EXPECT_NEAR((b[0] - a[0]) / r.world.pitch, part.wedge_x, 1e-3 * std::fabs(part.wedge_x));
  // Face B's half sees the part from behind, mirrored across the columns: the rigid part's tilt
  // along y turns sign there, so the wedge along y is what the two slopes leave summed.
  EXPECT_NEAR((b[1] + a[1]) / r.world.pitch, part.wedge_y, 1e-3 * std::fabs(part.wedge_y));
  // Thickness: against the zero gage each DMI reads half the arms' separation, half the part's
  // thickness (to two counts), though only the right axis moved back.
  EXPECT_NEAR(f->leftDmiDelta, back, 2 * count);
  EXPECT_NEAR(f->rightDmiDelta, back, 2 * count);
  EXPECT_NEAR((f->leftDmiDelta + f->rightDmiDelta) * kInch, part.thickness, 4 * count * kInch);
  EXPECT_FLOAT_EQ(h->ftp_thickness, float(f->distMeasDmi + 0.25));
}


// The masks drawn in the gauge's mask editor, as a user defines them (each from the figures drawn
// so far, the one filled in and the others cut out): the camera's rectangle the acquisition mask,
// a rectangle across both halves the test mask. The results of the two faces then come from the
// test areas it cuts: the zero gage's planes in the gauge log, the part's planes and wedge answered
// by the results' cells, each against the least-squares planes numpy fits to the simulated faces.
TEST(FtpGaugeEndToEnd, ThePlanesOfBothFacesThroughMasksDrawnInTheEditor) {
  GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), r.app);
  ASSERT_NE(editor, nullptr);
  editor->dfltCursorExclude();
  const int W = r.si->acqWidth, H = r.si->acqHeight;
  auto rect = [&](float x0, float y0, float w, float h) { return draw_rectangle(editor, x0, y0, w, h); };
  auto define = [&](Figure* filled, MaskEditor* (MaskEditor::*op)()) { define_from(editor, filled, op); };
  Figure* whole = rect(0, 0, float(W), float(H));
  define(whole, &MaskEditor::defineAcqMask);
  Figure* test = rect(float(W / 16), float(H / 8), float(W - W / 8), float(H - H / 4));
  define(test, &MaskEditor::defineTstMask);
  for (Figure* fig : {whole, test}) fig->isFilled(1);
  ASSERT_NE(editor->testMask(), nullptr);
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  // The masks kept in a file the settings name, which the zero gage loads with them.
  const std::string masks = r.dir / "gauge.mas";
  rt::CharString* path = rt::make<rt::CharString>(masks.c_str());
  rt::Object* notSaved = editor->saveMasksTo(path);
  path->free();
  ASSERT_EQ(notSaved, nullptr);
  dynamic_cast<BoolPC*>(r.app->valueCellWithIdent("P_AUTO_LOAD_MASKS"))->state(1);
  dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_MASKS_DIR"))->string(r.dir.path().c_str());
  dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_MASKS_FILE"))->string("gauge.mas");
  const std::string log = r.dir / "gauge.log";
  std::snprintf(r.si->ftp->logFile, sizeof r.si->ftp->logFile, "%s", log.c_str());
  ASSERT_NO_FATAL_FAILURE(zero_gage_then_measure(r));
  // The zero gage's line: the reference plane seen untilted by both halves.
  {
    std::ifstream in(log);
    std::string line, zero;
    while (std::getline(in, line))
      if (line.find(" ZEROGAGE ") != std::string::npos) zero = line;
    std::istringstream fields(zero);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    ASSERT_EQ(f.size(), 16u) << zero;
    for (int column : {9, 10, 12, 13}) EXPECT_NEAR(std::stod(f[size_t(column)]), 0, 1e-3) << zero;
  }
  auto* results = dynamic_cast<FTPResultsDC*>(r.app->lookupCell("APP/D_FTP_Results"));
  ASSERT_NE(results, nullptr);
  userAbortFlag = 0;
  results->requestData();
  ASSERT_TRUE(results->dataValid()) << r.app->errorNum() << r.cap.text();
  // numpy's planes of the simulated faces over the points of each test area (slope per pixel),
  // as angles at the world's own pitch (the program answers at its calibration's lateral
  // resolution, which must be that pitch).
  const double res = r.world.pitch;
  EXPECT_NEAR(r.app->lateralRes(), res, 1e-6 * res);
  auto truthPlane = [&](const char* cell, const char* name) {
    std::array<double, 2> slope{};
    auto* area = dynamic_cast<DataCell*>(r.app->lookupCell(cell));
    EXPECT_NE(area, nullptr);
    if (!area) return slope;
    area->requestData();
    const auto* m = static_cast<const datamat*>(area->perform(rt::sel<"datamatPtr">).ptr());
    const windowInfo& w = m->window;
    std::vector<double> h(size_t(w.width) * w.height);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x)
        h[size_t(y) * w.width + x] = m->matrix[size_t(y) * w.width + x] >= kNoData
                                         ? NAN
                                         : r.world.gauge_part_height(w.x + x, w.y + y, W, H);
    const std::string truth = r.dir / (std::string(name) + ".bin");
    std::FILE* out = std::fopen(truth.c_str(), "wb");
    const int32_t head[2] = {w.width, w.height};
    std::fwrite(head, sizeof head, 1, out);
    std::fwrite(h.data(), sizeof(double), h.size(), out);
    std::fclose(out);
    const ScriptAnswer numpy = run_python_cached(TS_MEASURE_E2E_REFERENCE, {script_input(truth), "--plane"});
    EXPECT_EQ(std::sscanf(numpy.out.c_str(), "%lf %lf", &slope[0], &slope[1]), 2) << numpy.text();
    return std::array<double, 2>{slope[0] / res, slope[1] / res};
  };
  const auto a = truthPlane("APP/D_PH_REF_TST_A_MAT/D_PH_TST_MAT_A1", "a");
  const auto b = truthPlane("APP/D_PH_REF_TST_B_MAT/D_PH_TST_MAT_B1", "b");
  // The results keep y up the camera; face A is seen from behind, mirrored and upside down.
  const std::array<double, 2> tiltA{a[0], a[1]}, tiltB{b[0], -b[1]};
  const double wedgeX = tiltB[0] - tiltA[0], wedgeY = tiltB[1] - tiltA[1];
  const double wedge = std::hypot(wedgeX, wedgeY);
  auto answered = [&](const char* ident) {
    auto* n = dynamic_cast<NumDC*>(r.app->lookupCell(ident));
    EXPECT_NE(n, nullptr) << ident;
    if (!n) return 0.0;
    n->requestData();
    return n->number();
  };
  // Parallelism: the peak-to-valley of (plane B - plane A) over face B's test area, which for two
  // planes is the wedge's rise across the area's width and height.
  {
    auto* areaB = dynamic_cast<DataCell*>(r.app->lookupCell("APP/D_PH_REF_TST_B_MAT/D_PH_TST_MAT_B1"));
    ASSERT_NE(areaB, nullptr);
    const windowInfo& w = static_cast<const datamat*>(areaB->perform(rt::sel<"datamatPtr">).ptr())->window;
    const double rise = (std::fabs(wedgeX) * (w.width - 1) + std::fabs(wedgeY) * (w.height - 1)) * res;
    auto* p3 = dynamic_cast<NumDC*>(r.app->lookupCell("APP/D_FTP_Results/D_PARALLELISM_3"));
    ASSERT_NE(p3, nullptr);
    p3->requestData();
    constexpr int32_t kNanometres = 22;
    EXPECT_NEAR(p3->numberInUnits(kNanometres) * 1e-9, rise, 1e-3 * rise);
  }
  EXPECT_NEAR(answered("APP/D_FTP_Results/D_WEDGE_MAG"), wedge, 0.015 * wedge);
  EXPECT_NEAR(answered("APP/D_FTP_Results/D_WEDGE_ANG"), std::atan2(wedgeY, wedgeX), 0.015);
  for (auto [ident, tilt] : {std::pair{"APP/D_FTP_Results/D_TILT_A", tiltA}, std::pair{"APP/D_FTP_Results/D_TILT_B", tiltB}}) {
    SCOPED_TRACE(ident);
    auto* t = dynamic_cast<TiltDC*>(r.app->lookupCell(ident));
    ASSERT_NE(t, nullptr);
    t->requestData();
    const double size = std::hypot(tilt[0], tilt[1]);
    NumDC* parts[2] = {t->tiltXNumDC(), t->tiltYNumDC()};
    for (int k = 0; k < 2; ++k) {
      parts[k]->requestData();
      EXPECT_NEAR(parts[k]->number(), tilt[size_t(k)], 0.015 * size);
    }
  }
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}

// The automatic pair of both sides on the simulated gauge: the left axis and the right axis at the
// first measure position, then the right axis alone a little further on. Each of the four
// surfaces (C and A from the first measurement's left and right halves, D and B from the
// second's) equals the simulated face it shows after piston and tilt, by numpy; the headers of
// the two measurements record where the right axis stood for each.
TEST(FtpGaugeEndToEnd, TheAutomaticPairOfBothSidesGivesAllFourSurfaces) {
  GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  ASSERT_NO_FATAL_FAILURE(zero_gage_then_measure(r));
  const SimWorld::GaugePart& part = r.world.gauge_part;
  const double further = 2e-6 / kInch;
  const double right1 = part.zero_right + part.thickness / kInch, right2 = right1 + further;
  for (auto [ident, v] : {std::pair{"P_LEFT_MEAS_POS", part.zero_left}, std::pair{"P_RIGHT_MEAS_POS_1", right1},
                          std::pair{"P_RIGHT_MEAS_POS_2", right2}}) {
    auto* cell = dynamic_cast<NumPC*>(r.app->cellWithIdent(ident));
    ASSERT_NE(cell, nullptr) << ident;
    cell->number(v);
  }
  ASSERT_EQ(r.measure(10), "") << r.cap.text();
  const ftpSurfaces& s = r.app->ftpData()->surfaces;
  TempDir dir;
  const int half = r.si->acqWidth / 2;
  const struct {
    int surface;
    const char* name;
    int x;
  } cuts[] = {{kFtpSurfA, "a", half}, {kFtpSurfB, "b", half}, {kFtpSurfC, "c", 0}, {kFtpSurfD, "d", 0}};
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(s.heightValid[c.surface]);
    const datamat& m = s.height[c.surface];
    EXPECT_EQ(m.window.x, c.x);
    EXPECT_EQ(m.window.width, half);
    const Compared cmp = compare(r.app, m, r.world, r.si, dir, c.name);
    std::printf("[ gauge ] surface %s: scale %.5f, rms(recovered - face) %.3g m, %lld points\n", c.name, cmp.scale,
                cmp.rms_diff, cmp.valid);
    EXPECT_GT(cmp.valid, (long long)half * r.si->acqHeight * 9 / 10);
    EXPECT_LT(cmp.rms_diff, 2e-9) << "the face's shape after piston and tilt";
    EXPECT_NEAR(cmp.scale, 1, 1e-3) << "the face's sag to 0.1 %, with its sign";
  }
  auto** attrs = static_cast<dfAttr**>(r.app->measurement().getDfAttrPtrArrayAddr());
  EXPECT_EQ(attrs[1]->surface_type, 101);
  EXPECT_EQ(attrs[2]->surface_type, 102);
  EXPECT_NEAR(attrs[1]->ftp_result_2, right1, 1e-5);
  EXPECT_NEAR(attrs[2]->ftp_result_2, right2, 1e-5);
  EXPECT_NEAR(attrs[1]->ftp_result_1, part.zero_left, 1e-5);
}

// The focus scan before the measurement on the simulated gauge after its zero gage, measuring
// without moving the stage (the diagnostics' "AFT don't move"), in the subsampled camera mode it
// takes: the scan-focus height map a window shows covers the camera, and face A in it is the
// simulated one after its plane, by numpy (the map in angstroms). The simulated camera delivers a
// subsampled white-light frame as the top left window of its mode, at the measurement's pixel:
// the map's right half shows more of face A, so face A alone is compared.
TEST(FtpGaugeEndToEnd, TheScanFocusHeightMapShowsTheFace) {
  GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  // The focus scan runs upward: the gauge's PIFOC mounted the other way up, so that its scan ramps
  // run upward too (the stage it moves, the same way as before).
  r.si->pifocPolarity = -1;
  r.world.pifoc_m_per_count = -r.world.pifoc_m_per_count;
  rr_free_ramp_table(r.si);
  ASSERT_EQ(rr_get_ramp_info(r.si), 0);
  ASSERT_EQ(r.si->rampTable[r.ramp].direction, 1);
  ASSERT_NO_FATAL_FAILURE(zero_gage_then_measure(r, false));
  const int W = r.si->acqWidth, H = r.si->acqHeight, half = W / 2;
  // The gauge's two surfaces, the halves of its split camera.
  r.si->surfaceWindows[0] = windowInfo{0, 0, int16_t(half), int16_t(H)};
  r.si->surfaceWindows[1] = windowInfo{int16_t(half), 0, int16_t(W - half), int16_t(H)};
  r.si->useFocusRamps = 1;
  const uint32_t options = startupSettings.diagnosticOptions;
  startupSettings.diagnosticOptions |= kDiagAftNoMotion;
  DataCell* cell = r.app->ftpData()->scanFocusMap;
  ASSERT_NE(cell, nullptr);
  auto* window = rt::make<FtpTestMaskHolder>();
  cell->addDependent(window);
  dynamic_cast<BoolPC*>(r.app->valueCellWithIdent("P_FOCUS"))->state(1);
  r.number("P_FOCUS_ADJUST", 200);  // microinches: a scan of 10 um about the faces
  dynamic_cast<SelPC*>(r.app->valueCellWithIdent("P_FOCUS_SCAN_RATE"))->selectionKey(1);  // the ramps' rate
  const std::string shown = r.measure(6);
  startupSettings.diagnosticOptions = options;
  cell->removeDependent(window);
  window->free();
  ASSERT_EQ(shown, "") << r.cap.text();
  const auto* m = static_cast<const datamat*>(r.app->measurement().scanFocusHeightMatPtr());
  ASSERT_NE(m->matrix, nullptr);
  const windowInfo& w = m->window;
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.width, W);
  TempDir dir;
  const std::string map = dir / "focus.bin", truth = dir / "truth.bin";
  {
    std::ofstream out(map, std::ios::binary);
    const int32_t head[4] = {w.x, w.y, w.width, w.height};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(m->matrix), std::streamsize(sizeof(int32_t)) * w.width * w.height);
    std::vector<double> h(size_t(w.width) * w.height);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) h[size_t(y) * w.width + x] = r.world.gauge_part_height(w.x + x, w.y + y, W, H);
    std::ofstream t(truth, std::ios::binary);
    const int32_t size[2] = {w.width, w.height};
    t.write(reinterpret_cast<const char*>(size), sizeof size);
    t.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size() * sizeof(double)));
  }
  const ScriptAnswer numpy = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py",
                                               {"focusmap", script_input(map), script_input(truth), std::to_string(half)});
  ASSERT_TRUE(numpy.ok()) << numpy.text();
  std::istringstream in(numpy.out);
  long long n = 0;
  double scale = 0, rms = 0;
  ASSERT_TRUE(in >> n >> scale >> rms) << numpy.out;
  std::printf("[ gauge ] focus map, face A: %lld points, scale %.4f, rms %.3g m\n", n, scale, rms);
  EXPECT_GT(n, (long long)half * H * 9 / 10);
  EXPECT_NEAR(scale, 1, 0.05);
  EXPECT_LT(rms, 6e-9) << "the focus scan's analysis is coarser than the measurement's";
}

// The extended scan on the simulated gauge after its zero gage: with both sides it is refused
// before anything moves; with the right side alone its length reaches the scan (rounded to whole
// micrometres), which this system does not run: the run stops with that, no surface is cut and
// the stage, its joystick stack and the instrument's ramp are left for the next measurement.
TEST(FtpGaugeEndToEnd, TheExtendedScanStopsCleanly) {
  GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  ASSERT_NO_FATAL_FAILURE(zero_gage_then_measure(r, false));
  auto* length = dynamic_cast<SelPC*>(r.app->valueCellWithIdent("P_SCAN_LENGTH"));
  length->addKeyLabelSTR(999, "Extended");
  length->selectionKey(999);
  r.number("P_EXT_SCAN_LEN", 150.6);
  mcInfo* mc = r.si->motionCtrlInfo;
  const float left = [&] {
    float p = 0;
    EXPECT_EQ(mc_get_pos(mc, mc->A_axis, &p), 0);
    return p;
  }();
  const int32_t joystick = mc->joystick_top;
  EXPECT_EQ(r.measure(6), " Extended scan is not supported for the current Setup Type. ");
  EXPECT_EQ(r.si->rampIndex, r.ramp) << "no scan was started";
  EXPECT_EQ(r.measure(5), " Feature is not implemented. ") << r.cap.text();
  EXPECT_EQ(userAbortFlag, 1);
  const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
  EXPECT_FLOAT_EQ(ap->ext_scan_len, 150.6f);
  EXPECT_EQ(ap->nominal_scan_len, 151);
  EXPECT_EQ(r.si->rampIndex, -1);
  EXPECT_FALSE(r.app->ftpData()->surfaces.heightValid[kFtpSurfA]);
  EXPECT_FALSE(r.app->ftpData()->surfaces.heightValid[kFtpSurfB]);
  EXPECT_EQ(mc->joystick_top, joystick);
  float now = 0;
  EXPECT_EQ(mc_get_pos(mc, mc->A_axis, &now), 0);
  EXPECT_FLOAT_EQ(now, left);
  // A ramp scan measures again afterwards.
  length->selectionKey(r.ramp);
  EXPECT_EQ(r.measure(6), "") << r.cap.text();
  EXPECT_TRUE(r.app->ftpData()->surfaces.heightValid[kFtpSurfA]);
}

// Measure in intensity mode on the simulated gauge: one frame of the whole camera, cut into the
// intensities of A (left half) and B (right half), no heights, and a header without the scan's
// fields.
TEST(FtpGaugeEndToEnd, AnIntensityMeasurementGivesBothHalvesAndNoHeights) {
  GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  dynamic_cast<SelPC*>(r.app->valueCellWithIdent("P_ACQUISITION_MODE"))->selectionKey(3);
  ASSERT_EQ(r.measure(6), "") << r.cap.text();
  EXPECT_EQ(r.app->measurement().acMatValid(0), 1);
  EXPECT_EQ(r.app->cnMatValid(0), 0);
  const ftpSurfaces& s = r.app->ftpData()->surfaces;
  EXPECT_FALSE(s.heightValid[kFtpSurfA] || s.heightValid[kFtpSurfB]);
  const auto* frames = static_cast<const acmat*>(r.app->acmatPtr(0));
  const int W = frames->window.width, H = frames->window.height;
  EXPECT_EQ(W, r.si->acqWidth);
  for (int surface : {kFtpSurfA, kFtpSurfB}) {
    SCOPED_TRACE(surface);
    ASSERT_TRUE(s.acValid[surface]);
    const acmat& half = s.ac[surface];
    ASSERT_EQ(half.window.width, W / 2);
    const int x0 = surface == kFtpSurfA ? 0 : W / 2;
    long long same = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W / 2; ++x) same += half.matrix[y * (W / 2) + x] == frames->matrix[y * W + x0 + x];
    EXPECT_EQ(same, (long long)H * (W / 2));
  }
  const dfAttr* h = r.app->dfattrPtr();
  EXPECT_EQ(h->acq_type, 3);
  EXPECT_EQ(h->min_mod, 0);
  EXPECT_STREQ(h->scan_descr, "");
  // Nor do the attributes record a scan.
  EXPECT_EQ(app_cells::textOf(r.app, "A_SCAN_DESCR"), "");
  EXPECT_NE(app_cells::numberOf(r.app, "A_MIN_MOD_PCT"), 2);
  EXPECT_EQ(app_cells::keyOf(r.app, "A_ACQUIRE_MODE", -1), 3);
}

}  // namespace gauge_e2e

namespace ftp_measure_test {
namespace {

using LineHost = MessageLineHost;

// Zero Gage and Goto Measure Pos pressed say on the message line what they did; one that failed
// keeps its reason there instead.
TEST(FtpSteps, SayOnTheLineWhatTheyDid) {
  {
    UtcZone utc;
    ZeroGageRig r;
    LineHost line;
    userAbortFlag = 0;
    r.app->userZeroGage();
    EXPECT_TRUE(line.said(" Gage zeroed. ")) << r.cap.text();
  }
  MeasureRig r;
  r.sel("P_SETUP_TYPE")->selectionKey(6);
  LineHost line;
  userAbortFlag = 0;
  r.app->userGotoMeasPos();
  EXPECT_TRUE(line.said(" At the measure position. "));
  r.position("P_RIGHT_MEAS_POS_1", HUGE_VAL);
  line.lines.clear();
  userAbortFlag = 0;
  r.app->userGotoMeasPos();
  EXPECT_FALSE(line.said(" At the measure position. "));
  userAbortFlag = 0;
}

}  // namespace
}  // namespace ftp_measure_test
