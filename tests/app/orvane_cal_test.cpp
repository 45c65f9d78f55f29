// The interferometer calibrator on a stub application: the panel as it starts, the refusals in the
// order the user meets them, a drawn line and its typed length, a typed resolution, the values
// kept per aperture, the encoded zoom's scaling and the spherical calibration on a sphere's phase
// map against scipy and numpy.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/calibration/orvane_cal.h"
#include "app/calibration/peralux_cal.h"
#include "cal_script.h"
#include "app/calibration/gauge_cal.h"
#include "app/calibration/tarn_cal.h"
#include "applications/interferometer/assist_managers.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/text/string_util.h"
#include "instrument/board_fixture.h"
#include "instrument/tarn_rig.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/inst_dispatch.h"
#include "support/capture_printf.h"
#include "core/fs/config_dirs.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "support/temp_dir.h"
#include "core/records.h"
#include "files/data_file/data_file_header.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "views/menu_entries.h"

// The zoom manager: the magnification the instrument's encoded zoom reads now.
class EncZoomStub : public rt::Object {
  TS_OBJECT(EncZoomStub)
 public:
  double mag = 0;
  int32_t curMag(void* out) {
    *static_cast<double*>(out) = mag;
    return 0;
  }
};
TS_CLASS(EncZoomStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("getRqiEncZoomCurMag:", curMag));

// The application: the camera (10 um pixels), the instrument held, its phase and fringe cells,
// the data-file header and the zoom manager; it counts the "resolution" notices it hears.
class CalClient : public rt::Object {
  TS_OBJECT(CalClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 64, 48};
  rt::Object* phase = nullptr;
  rt::Object* fringe = nullptr;
  rt::Object* zoom = nullptr;
  rt::Object* calibratorObj = nullptr;
  dfAttr attr{};
  sysInfo* si = nullptr;
  int resolutionNotices = 0, apertureNotices = 0, objectiveNotices = 0, closeNotices = 0;
  void* sysInfoPtr() { return si; }
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 2; }
  rt::Object* phaseDataCell() const { return phase; }
  rt::Object* fringeDataCell() const { return fringe; }
  rt::Object* getRqiEncZoomMgr() const { return zoom; }
  rt::Object* calibrator() const { return calibratorObj; }
  void* dfattrPtr() { return &attr; }
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"resolution">)) ++resolutionNotices;
    if (aspect == rt::Sel(rt::sel<"aperture:">)) ++apertureNotices;
    if (aspect == rt::Sel(rt::sel<"newObjective">)) ++objectiveNotices;
    if (aspect == rt::Sel(rt::sel<"close">)) ++closeNotices;
  }
};
TS_CLASS(CalClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("phaseDataCell", phaseDataCell),
         TS_OP("fringeDataCell", fringeDataCell), TS_OP("getRqiEncZoomMgr", getRqiEncZoomMgr),
         TS_OP("dfattrPtr", dfattrPtr), TS_OP("sysInfoPtr", sysInfoPtr), TS_OP("calibrator", calibrator));

class CalMapStub : public rt::Object {
  TS_OBJECT(CalMapStub)
 public:
  datamat dm{};
  std::vector<int32_t> values;
  void* datamatPtr() { return &dm; }
};
TS_CLASS(CalMapStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));

namespace {

using namespace cal_script;

constexpr const char* kNoInstrument =
    " Cannot calibrate. \n There is no active instrument or it is \n incompatible with this application. ";
constexpr const char* kNoAperture = " Cannot calibrate. \n No instrument aperture selected. ";
constexpr const char* kNoData =
    " Cannot calibrate. \n Fringe or phase data from the instrument is required. \n (Not loaded or generated data.) ";
constexpr const char* kShort = " Cannot calibrate. \n Line too short. \n Try again. ";
constexpr const char* kAborted = " Calibration aborted. ";
constexpr const char* kBadLength = " Cannot calibrate. \n Invalid length entered. \n Try again. ";
constexpr const char* kBadRes = " Cannot calibrate. \n Invalid resolution entered. ";
constexpr const char* kBadRadius = " Cannot calibrate. \n Invalid radius entered. \n Try again. ";
constexpr const char* kFringes =
    " Cannot calibrate SDC. \n Phase data from the instrument is required. \n (Not fringe data.) ";
constexpr const char* kCorrected = " Cannot calibrate SDC. \n Uncorrected phase data required. ";
constexpr float kPixMm = 0.01f;

class OrvaneCalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const CalPrompts scripted{&scriptedLine, &scriptedNumber, &scriptedError};
    old = set_cal_prompts(&scripted);
    script = Script{};
    client = rt::make<CalClient>();
    cal = OrvaneCal::newFrom(OrvaneCal::staticClass(), client);
    cal->addDependent(client);
    panel = cal->panel();
    map = rt::make<CalMapStub>();
    map->values.assign(64 * 48, 100);
    map->dm.window = windowInfo{0, 0, 64, 48};
    map->dm.matrix = map->values.data();
    client->phase = client->fringe = map;
  }
  void TearDown() override {
    cal->removeDependent(client);
    cal->free();
    client->free();
    map->free();
    if (zoomStub) zoomStub->free();
    set_cal_prompts(&old);
  }
  // The instrument held with the small (pzt 0) or large (1) aperture, the phase data shown.
  void instrument(int32_t pzt = 0) {
    cal->instrumentIdPztDrive(5, pzt);
    ASSERT_EQ(cal->getPhaseData(), 1);
  }
  // Camera pixels of a view length, by the view's zoom code (z > 0 view pixels a camera pixel).
  double cameraPixels(double viewPixels) const {
    const int16_t z = cal->getViewInfo().zoomCode;
    return z > 0 ? viewPixels / z : viewPixels * -z;
  }
  void line(int x0, int y0, int x1, int y1) { script.from = pt_make(x0, y0), script.to = pt_make(x1, y1); }
  void type(std::initializer_list<Script::Entry> e) { script.numbers.assign(e.begin(), e.end()); }
  std::string lastError() const { return script.errors.empty() ? "" : script.errors.back(); }

  CalPrompts old{};
  CalClient* client = nullptr;
  OrvaneCal* cal = nullptr;
  OrvaneCalCntrlr* panel = nullptr;
  CalMapStub* map = nullptr;
  EncZoomStub* zoomStub = nullptr;
};

TEST_F(OrvaneCalTest, StartsWithoutApertureAndLaysOutItsPanel) {
  EXPECT_EQ(cal->aperture(), -1);
  EXPECT_EQ(cal->instrumentId(), -1);
  EXPECT_EQ(panel->selectionSTR(), "No Aperture");
  EXPECT_EQ(panel->valuesText(), "undefined       0       infinity");
  EXPECT_EQ(panel->resolution(), 0.0f);
  EXPECT_EQ(panel->resType(), 0);
  EXPECT_EQ(panel->userRequest(), 2) << "Fringes is pushed in first";
  const struct {
    Button* b;
    const char* text;
    int w;
  } buttons[] = {{panel->fringesButton(), "Fringes", 82},
                 {panel->dataButton(), "Data", 82},
                 {panel->planoButton(), "Plano", 82},
                 {panel->sphericalButton(), "Spherical", 164}};
  int x = panel->left() + 5;
  for (const auto& b : buttons) {
    EXPECT_STREQ(b.b->str(), b.text);
    EXPECT_EQ(b.b->outsideLeft(), x) << b.text;
    EXPECT_EQ(b.b->outsideTop(), panel->top() + 5) << b.text;
    EXPECT_EQ(b.b->outsideWidth(), b.w) << b.text;
    EXPECT_EQ(b.b->outsideHeight(), 32) << b.text;
    x += b.w + 2;
  }
  // Nothing is calibrated with no aperture selected: the values stay 0 and the line undefined.
  panel->resolutionSet(0.002f);
  EXPECT_EQ(panel->resolution(), 0.0f);

  // The refusals in the order the user meets them.
  EXPECT_EQ(panel->doCalibration(), 0);
  EXPECT_EQ(lastError(), kNoInstrument);
  cal->instrumentIdPztDrive(5, 1);
  EXPECT_EQ(cal->aperture(), 1);
  EXPECT_EQ(cal->pztDrive(), 1);
  EXPECT_EQ(panel->selectionSTR(), "Lg Aperture");
  cal->aperture(-1);
  EXPECT_EQ(panel->getCalibration(), 0);
  EXPECT_EQ(lastError(), kNoAperture);
  cal->instrumentIdPztDrive(5, 0);
  EXPECT_EQ(panel->selectionSTR(), "Sm Aperture");
  EXPECT_EQ(panel->doSDCCalibration(), 0);
  EXPECT_EQ(lastError(), kNoData) << "no instrument data shown yet";
  // Instrument 0 is an instrument; a drive flag other than 1 is the small aperture.
  cal->instrumentIdPztDrive(0, 2);
  EXPECT_EQ(cal->aperture(), 0);
  EXPECT_EQ(cal->pztDrive(), 0);
  cal->instrumentIdPztDrive(-1, 1);
  EXPECT_EQ(cal->aperture(), -1);
  EXPECT_EQ(script.errors.size(), 3u);
  EXPECT_TRUE(script.captions.empty()) << "nothing was asked before a refusal";
  EXPECT_EQ(client->resolutionNotices, 0);
}

TEST_F(OrvaneCalTest, ALineAndItsTypedLengthGiveTheResolution) {
  instrument();
  struct Row {
    const char* what;
    int length;  // view pixels, horizontal
    Script::Entry typed;
    const char* error;
  } rows[] = {
      {"a 9-pixel line is too short", 9, {1, false}, kShort},
      {"Escape at the length", 40, {1, true}, kAborted},
      {"a length of 0", 40, {0, false}, kBadLength},
      {"a negative length", 40, {-2, false}, kBadLength},
      {"no value", 40, {HUGE_VAL, false}, kBadLength},
      {"a 10-pixel line", 10, {0.25, false}, nullptr},
      {"a line across", 50, {0.8, false}, nullptr},
  };
  float kept = 0;
  int notices = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    script.errors.clear();
    line(3, 10, 3 + r.length, 10);
    type({r.typed});
    cal->perform(rt::sel<"calibrate">);
    if (r.error) {
      EXPECT_EQ(lastError(), r.error);
      EXPECT_FLOAT_EQ(panel->resolution(), kept) << "the calibration stays as it was";
      EXPECT_EQ(client->resolutionNotices, notices);
      continue;
    }
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(client->resolutionNotices, ++notices);
    // The typed millimetres over the line's camera pixels; the magnification is the sensor's
    // length over the surface's.
    const double want = r.typed.value / cameraPixels(r.length);
    EXPECT_NEAR(panel->resolution(), want, want * 1e-6);
    EXPECT_NEAR(panel->magnification(), kPixMm / want, kPixMm / want * 1e-6);
    EXPECT_DOUBLE_EQ(panel->lastLength(), r.typed.value);
    kept = panel->resolution();
  }
  EXPECT_EQ(script.captions.front(), "Enter length (mm) ");
}

TEST_F(OrvaneCalTest, TypedResolutionsAreKeptPerAperture) {
  instrument(0);
  const struct {
    double typed;
    bool escape;
    const char* error;
  } refused[] = {{0, false, kBadRes}, {-0.001, false, kBadRes}, {HUGE_VAL, false, kBadRes}, {0.001, true, kBadRes}};
  for (const auto& r : refused) {
    script.errors.clear();
    type({{r.typed, r.escape}});
    cal->calFromUser();
    EXPECT_EQ(lastError(), r.error) << r.typed;
    EXPECT_EQ(panel->resolution(), 0.0f);
  }
  EXPECT_EQ(script.captions.back(), "Enter resolution (mm/pixel) ");
  type({{0.002, false}});
  cal->calFromUser();
  EXPECT_EQ(client->resolutionNotices, 1);
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f);
  EXPECT_FLOAT_EQ(cal->magnification(), kPixMm / 0.002f);
  EXPECT_EQ(panel->valuesText(), "2.000 um/pixel     0       infinity  ");

  // The other aperture has its own value; switching back finds the first again.
  cal->nextSelection();
  EXPECT_EQ(cal->aperture(), 1);
  EXPECT_EQ(client->apertureNotices, 1);
  EXPECT_EQ(cal->resolution(), 0.0f);
  EXPECT_EQ(panel->valuesText(), "undefined       0       infinity");
  type({{0.05, false}});
  cal->calFromUser();
  EXPECT_FLOAT_EQ(cal->resolution(), 0.05f);
  cal->selectSysApSTR("Lg Aperture");
  EXPECT_EQ(cal->aperture(), 1) << "the current label selects nothing";
  cal->selectSysApSTR("No Aperture");
  EXPECT_EQ(cal->aperture(), 0) << "any other text selects the other aperture";
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f);
  // A reset clears the aperture selected only.
  cal->reset();
  EXPECT_EQ(cal->resolution(), 0.0f);
  cal->previousSelection();
  EXPECT_FLOAT_EQ(cal->resolution(), 0.05f);
  // Only a positive resolution or magnification is taken.
  panel->resolutionSet(0);
  panel->resolutionSet(-0.01f);
  panel->magnificationSet(0);
  panel->magnificationSet(-2);
  EXPECT_FLOAT_EQ(cal->resolution(), 0.05f);
  EXPECT_FLOAT_EQ(cal->magnification(), kPixMm / 0.05f);
}

// The calibrator window's menu; its "Enter Cal" is the typed calibration.
TEST_F(OrvaneCalTest, TheWindowMenusEnterCalTypesTheResolution) {
  instrument();
  Menu1* m = cal->defaultMenu();
  EXPECT_EQ(menu_entries(m), "Lateral Calibrator [Enter Cal, Move, Close, To Front, To Back]");
  auto* enter = static_cast<Menu*>(m->children()->at(0));
  ASSERT_EQ(enter->receiver(), cal);
  type({{0.002, false}});
  enter->receiver()->perform(enter->selector());
  EXPECT_EQ(script.captions, (std::vector<std::string>{"Enter resolution (mm/pixel) "}));
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f);
  EXPECT_EQ(client->resolutionNotices, 1);
  m->free();
}

TEST_F(OrvaneCalTest, TheEncodedZoomScalesThePlanoResolution) {
  instrument();
  type({{0.002, false}});
  cal->calFromUser();
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f) << "no zoom manager: as calibrated";
  zoomStub = rt::make<EncZoomStub>();
  client->zoom = zoomStub;
  zoomStub->mag = 4;
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f) << "calibrated without a zoom";
  zoomStub->mag = 2;
  type({{0.002, false}});
  cal->calFromUser();
  zoomStub->mag = 4;
  EXPECT_FLOAT_EQ(cal->resolution(), 0.001f) << "calibrated at 2, read at 4";
  panel->rqiEncZoomMagChanged(8);
  EXPECT_EQ(panel->valuesText(), "0.500 um/pixel     0       infinity  ") << "the zoom handed in";
  EXPECT_FLOAT_EQ(cal->resolution(), 0.001f) << "later reads ask the manager again";
  zoomStub->mag = 0;
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f) << "no zoom now";
  EXPECT_FLOAT_EQ(panel->getRqiEncZoomMagCal(), 2);
  cal->reset();
  EXPECT_EQ(panel->getRqiEncZoomMagCal(), 0.0f) << "a reset forgets the calibration's zoom";
}

TEST_F(OrvaneCalTest, TheApplicationsZoomManagerTellsThePanel) {
  instrument();
  auto* mgr = static_cast<RqiEncZoomMgr*>(RqiEncZoomMgr::newForModel(RqiEncZoomMgr::staticClass(), client));
  client->calibratorObj = cal;
  double mag = -1;
  // Without an instrument there is no zoom to read: no magnification, and nothing to refuse.
  EXPECT_EQ(mgr->getRqiEncZoomCurMag(&mag), 0);
  EXPECT_EQ(mag, 0.0);
  sysInfo plain{};
  client->si = &plain;
  mag = -1;
  EXPECT_EQ(mgr->getRqiEncZoomCurMag(&mag), 0);
  EXPECT_EQ(mag, 0.0) << "no encoded zoom configured";
  // Calibrated at zoom 2; the manager reports zoom 8, then a move it cannot read.
  zoomStub = rt::make<EncZoomStub>();
  zoomStub->mag = 2;
  client->zoom = zoomStub;
  type({{0.002, false}});
  cal->calFromUser();
  client->zoom = mgr;
  mgr->rqiEncZoomMagChanged(8);
  EXPECT_EQ(panel->valuesText(), "0.500 um/pixel     0       infinity  ");
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f) << "the manager reads no zoom now";
  mgr->perform(rt::sel<"processInstrRqiZoomChangeEvent">);
  EXPECT_EQ(panel->valuesText(), "0.500 um/pixel     0       infinity  ") << "no encoded zoom: nothing to tell";
  client->si = nullptr;
  client->zoom = nullptr;
  client->calibratorObj = nullptr;
  mgr->free();
}

// A calibration sphere's measured area: a disk of radius 15 about (28.3, 21.7) and a patch at
// columns 50..53, rows 5..7, the rest without data. The reference (scipy.ndimage.center_of_mass
// of the valid points, then numpy) for a 48-pixel line, 6 mm typed and a 20 mm radius:
//   m = ((x-28.3)**2 + (y-21.7)**2 <= 225) | ((x>=50)&(x<=53)&(y>=5)&(y<=7)),  y, x = mgrid[:48,:64]
//   cy, cx = center_of_mass(m); na = (0.006/2)/0.020; lat = 2*0.020*arcsin(na)/D
constexpr double kCx = 28.705963938973646, kCy = 21.41886269070735;
void sphere(std::vector<int32_t>& v) {
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool disk = (x - 28.3) * (x - 28.3) + (y - 21.7) * (y - 21.7) <= 225;
      const bool patch = x >= 50 && x <= 53 && y >= 5 && y <= 7;
      v[size_t(y) * 64 + size_t(x)] = disk || patch ? 1000 + x * y : kNoDataMin;
    }
}

TEST_F(OrvaneCalTest, TheSphericalCalibrationOnASpheresPhaseMap) {
  sphere(map->values);
  instrument();
  panel->setSphericalRes();
  EXPECT_EQ(panel->valuesText(), "undefined       0       infinity");
  // Fringes first: refused before any line is drawn.
  ASSERT_EQ(cal->getIntensityData(), 1);
  cal->calibrateBySetUp();
  EXPECT_EQ(lastError(), kFringes);
  ASSERT_EQ(cal->getPhaseData(), 1);
  client->attr.sph_distortion_correction = 1;
  cal->calibrateBySetUp();
  EXPECT_EQ(lastError(), kCorrected);
  client->attr.sph_distortion_correction = 0;
  EXPECT_TRUE(script.captions.empty());

  const int16_t z = cal->getViewInfo().zoomCode;
  ASSERT_GT(z, 0);
  const int lengthView = 48 * z;
  const double D = cameraPixels(lengthView);
  struct Row {
    const char* what;
    int length;
    std::initializer_list<Script::Entry> typed;
    const char* error;
  } rows[] = {
      {"a 9-pixel line", 9, {}, kShort},
      {"a 10-pixel line is long enough: the length is asked", 10, {{0, false}}, kBadLength},
      {"Escape at the radius", lengthView, {{6, false}, {20, true}}, kAborted},
      {"a radius of half the length", lengthView, {{6, false}, {3, false}}, kBadRadius},
      {"a length of 0", lengthView, {{0, false}}, kBadLength},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    line(4, 20, 4 + r.length, 20);
    type(r.typed);
    cal->calibrateBySetUp();
    EXPECT_EQ(lastError(), r.error);
    EXPECT_EQ(cal->sdcCalibration()->valid, 0);
  }
  script.captions.clear();
  type({{6, false}, {20, false}});
  line(4, 20, 4 + lengthView, 20);
  cal->calibrateBySetUp();
  const sdcInfo& s = *cal->sdcCalibration();
  ASSERT_EQ(s.valid, 1);
  EXPECT_EQ(client->resolutionNotices, 1);
  EXPECT_EQ(script.captions,
            (std::vector<std::string>{"Enter length (mm) ", "Enter calibration artifact radius of curvature (mm) "}));
  EXPECT_NEAR(s.centerPixX, kCx, 1e-9);
  EXPECT_NEAR(s.centerPixY, kCy, 1e-9);
  EXPECT_NEAR(s.diamPix, D, 1e-5) << "the ends are single-precision camera pixels";
  EXPECT_DOUBLE_EQ(s.diamM, 0.006);
  EXPECT_DOUBLE_EQ(s.radCrv, 0.020);
  EXPECT_NEAR(s.na, 0.15, 1e-15);
  ASSERT_DOUBLE_EQ(D, 48);
  const double lat = 0.00012547356064723835;  // numpy: 2*0.02*arcsin(0.15)/48
  EXPECT_NEAR(s.latRes, lat, lat * 1e-7);
  // The centre on the sensor: millimetres from the sensor's middle (pixel centres on integers).
  EXPECT_NEAR(s.camCenter[0], (kCx - 31.5) * kPixMm, 1e-6);
  EXPECT_NEAR(s.camCenter[1], (kCy - 23.5) * kPixMm, 1e-6);
  char want[128];
  std::snprintf(want, sizeof want, "%*.*f %s   %*.*f      %*.*f %s   ", 5, 1, double(float(lat * 1e6)), "um/pixel", 5,
                2, 0.15, 5, 2, 20.0, " mm");
  EXPECT_EQ(panel->valuesText(), want);
  // The other aperture invalidates the record; the plano set-up shows the plano value.
  cal->nextSelection();
  EXPECT_EQ(cal->sdcCalibration()->valid, 0);
  EXPECT_EQ(panel->valuesText(), "undefined       0       infinity");
  // A reset invalidates the record too.
  cal->previousSelection();
  type({{6, false}, {20, false}});
  line(4, 20, 4 + lengthView, 20);
  cal->calibrateBySetUp();
  ASSERT_EQ(cal->sdcCalibration()->valid, 1);
  cal->reset();
  EXPECT_EQ(cal->sdcCalibration()->valid, 0);
}

}  // namespace

// ---- the zoom interferometer's calibrator

namespace {

// The application of the zoom interferometer: the stub above with the system information of
// record 1, whose calibration file goes to a configuration directory of the test's own.
class PeraluxCalTest : public OrvaneCalTest {
 protected:
  void SetUp() override {
    OrvaneCalTest::SetUp();
    cal->removeDependent(client);
    cal->free();
    if (const char* c = std::getenv("TB_CONFIG_DIR")) oldCfg = c;
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    si = &sysInfoTable[1];
    syscal_reset(si);
    si->sysIndex = 1, si->calFileNum = 1, si->system_type = 17, si->cameraType = 1;
    si->systemCode = 1701, si->sysSerial = 4711, si->invertData = 1;
    const double nominal[] = {1, 2.5, 5, 0};
    for (int i = 0; i < 4; ++i) si->nomMags[i] = nominal[i];
    client->si = si;
    cal = PeraluxCal::newFrom(PeraluxCal::staticClass(), client);
    cal->addDependent(client);
    panel = cal->panel();
    zoom = static_cast<PeraluxCal*>(cal)->zoomPanel();
  }
  void TearDown() override {
    OrvaneCalTest::TearDown();
    syscal_reset(si);
    syscal_reset(&back);
    si_free_text(&back.calFilePath);
    if (oldCfg.empty()) unsetenv("TB_CONFIG_DIR");
    else setenv("TB_CONFIG_DIR", oldCfg.c_str(), 1);
    tb_reset_config_dirs();
  }
  // The calibration file written, read into a fresh record by the file reader.
  void readBack(sysInfo* out) {
    syscal_reset(out);
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) path = e.path().string();
    ASSERT_FALSE(path.empty()) << "no calibration file written";
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(syscal_read_record(out, path.c_str()), 0) << text;
  }
  TempDir dir;
  std::string oldCfg;
  sysInfo* si = nullptr;
  sysInfo back{};
  PeraluxCalCntrlr* zoom = nullptr;
};

TEST_F(PeraluxCalTest, TheZoomsAreItsSelections) {
  EXPECT_EQ(zoom->nSelections(), 0u) << "no instrument yet";
  EXPECT_EQ(zoom->selectionSTR(), std::string(14, ' '));
  EXPECT_EQ(panel->valuesText(), "undefined       0       infinity");
  cal->instrumentIdPztDrive(3, 1);
  EXPECT_EQ(cal->aperture(), -1);
  EXPECT_EQ(cal->pztDrive(), 0);
  ASSERT_EQ(zoom->nSelections(), 3u);
  std::vector<std::string> labels;
  for (int i = 0; i < 4; ++i, cal->nextSelection()) labels.push_back(zoom->selectionSTR());
  EXPECT_EQ(labels, (std::vector<std::string>{" 1X Zoom ", " 2.500X Zoom ", " 5X Zoom ", " 1X Zoom "}));
  cal->previousSelection();
  EXPECT_EQ(zoom->selectionIndex(), 0u) << "back from 1";
  cal->previousSelection();
  EXPECT_EQ(zoom->selectionIndex(), 2u) << "from the first to the last";
  EXPECT_FLOAT_EQ(cal->nominalMag(), 5);
  static_cast<PeraluxCal*>(cal)->selectSysObjSTR(" 2.500X Zoom ");
  EXPECT_EQ(zoom->selectionIndex(), 1u);
  EXPECT_EQ(static_cast<PeraluxCal*>(cal)->objective(), 1);
  EXPECT_GE(client->objectiveNotices, 6);
  static_cast<PeraluxCal*>(cal)->selectSysObjSTR("2.5X Zoom");
  EXPECT_EQ(zoom->selectionIndex(), 1u) << "no such label";
  // A new instrument context keeps the zoom selected.
  cal->instrumentIdPztDrive(3, 0);
  EXPECT_EQ(zoom->selectionIndex(), 1u);
}

// All fifteen magnifications are zooms; a remembered zoom is kept up to the last one and one past
// it falls back to the first.
TEST_F(PeraluxCalTest, FifteenZoomsAndTheRememberedOne) {
  for (int i = 0; i < 15; ++i) si->nomMags[i] = i + 1;
  cal->instrumentIdPztDrive(3, 0);
  ASSERT_EQ(zoom->nSelections(), 15u);
  cal->previousSelection();
  EXPECT_EQ(zoom->selectionIndex(), 14u);
  EXPECT_EQ(zoom->selectionSTR(), " 15X Zoom ");
  si->nomMags[3] = 0;  // the list ends at the first 0
  struct Row {
    int32_t remembered;
    uint32_t selected;
    bool logged;  // the remembered zoom is not one of the list
  } rows[] = {{2, 2, false}, {0, 0, false}, {3, 0, true}, {-1, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.remembered);
    cal->nextSelection();  // another zoom shown before
    static_cast<PeraluxCal*>(cal)->objective(r.remembered);
    CapturePrintf log;
    cal->instrumentIdPztDrive(3, 0);
    ASSERT_EQ(zoom->nSelections(), 3u);
    EXPECT_EQ(zoom->selectionIndex(), r.selected);
    EXPECT_EQ(static_cast<PeraluxCal*>(cal)->objective(), int32_t(r.selected));
    EXPECT_EQ(zoom->selectionSTR(), " " + std::to_string(r.selected + 1) + "X Zoom ");
    EXPECT_EQ(log.text().find("updateSelections failed") != std::string::npos, r.logged) << log.text();
  }
}

// A stored spherical record is usable only with all six sensor coordinates set and both its
// radius and its diameter.
TEST_F(PeraluxCalTest, AStoredSphericalRecordNeedsEveryCoordinate) {
  for (int k = -2; k < 6; ++k) {
    SCOPED_TRACE(k);
    sdcInfo s{};
    s.diamM = 0.006, s.radCrv = 0.02;
    s.camCenter[0] = s.camCenter[1] = 0, s.camDiamEnd1[0] = -0.3f, s.camDiamEnd1[1] = 0.2f;
    s.camDiamEnd2[0] = s.camDiamEnd2[1] = 0.2f;
    float* coords[6] = {&s.camCenter[0],   &s.camCenter[1],   &s.camDiamEnd1[0],
                        &s.camDiamEnd1[1], &s.camDiamEnd2[0], &s.camDiamEnd2[1]};
    if (k >= 0) *coords[k] = FLT_MAX;
    if (k == -2) s.diamM = 0;
    si->sdcCal[0] = s;
    cal->instrumentIdPztDrive(3, 0);
    EXPECT_EQ(cal->sdcCalibration()->valid, k == -1 ? 1 : 0) << "-1: the record with everything set";
  }
}

TEST_F(PeraluxCalTest, APlanoCalibrationIsWrittenToTheCalibrationFile) {
  cal->instrumentIdPztDrive(3, 0);
  ASSERT_EQ(cal->getPhaseData(), 1);
  cal->nextSelection();  // 2.5X
  type({{0.002, false}});
  cal->calFromUser();
  EXPECT_TRUE(script.errors.empty());
  EXPECT_EQ(client->resolutionNotices, 1);
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f);
  EXPECT_FLOAT_EQ(cal->magnification(), kPixMm / 0.002f);
  EXPECT_DOUBLE_EQ(si->sysMags[1], double(kPixMm / 0.002f));
  readBack(&back);
  EXPECT_NEAR(back.sysMags[1], 5.0, 1e-4) << "the file keeps four decimals";
  EXPECT_EQ(back.nomMags[1], 2.5);
  // A zoom not calibrated has no resolution of its own.
  cal->nextSelection();
  EXPECT_EQ(cal->resolution(), 0.0f);
  EXPECT_EQ(panel->valuesText(), "undefined       0       infinity");
  cal->previousSelection();
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f);

  // A file that cannot be written: the box says so and the old value stays.
  setenv("TB_CONFIG_DIR", (dir / "missing/deeper").c_str(), 1);
  tb_reset_config_dirs();
  const std::string line = panel->valuesText();
  type({{0.004, false}});
  cal->calFromUser();
  EXPECT_EQ(lastError(), " Cannot write file. ");
  EXPECT_EQ(client->resolutionNotices, 1);
  EXPECT_FLOAT_EQ(cal->resolution(), 0.002f);
  EXPECT_DOUBLE_EQ(si->sysMags[1], double(kPixMm / 0.002f));
  EXPECT_EQ(panel->valuesText(), line);
}

TEST_F(PeraluxCalTest, TheSphericalRecordIsKeptBySensorCoordinates) {
  // Stored records that are not usable: a coordinate unset, no radius.
  auto stored = [](double diamM, double radCrv, float cx) {
    sdcInfo s{};
    s.diamM = diamM, s.radCrv = radCrv;
    s.camCenter[0] = cx, s.camCenter[1] = 0, s.camDiamEnd1[0] = -0.3f, s.camDiamEnd1[1] = 0.2f;
    s.camDiamEnd2[0] = s.camDiamEnd2[1] = 0.2f;
    return s;
  };
  si->sdcCal[0] = stored(0.006, 0.02, FLT_MAX);
  si->sdcCal[1] = stored(0.006, 0, 0);
  cal->instrumentIdPztDrive(3, 0);
  zoom->setSphericalRes();
  for (int i = 0; i < 2; ++i, cal->nextSelection()) {
    EXPECT_EQ(cal->sdcCalibration()->valid, 0) << i;
    EXPECT_EQ(zoom->sdcResolution(), 0.0f) << i;
    EXPECT_EQ(panel->valuesText(), "undefined       0       infinity") << i;
  }
  cal->previousSelection();
  cal->previousSelection();  // zoom 0 again
  sphere(map->values);
  ASSERT_EQ(cal->getPhaseData(), 1);
  const int16_t z = cal->getViewInfo().zoomCode;
  ASSERT_GT(z, 0);
  line(4, 20, 4 + 48 * z, 20);
  type({{6, false}, {20, false}});
  cal->calibrateBySetUp();
  ASSERT_EQ(cal->sdcCalibration()->valid, 1) << lastError();
  const sdcInfo s = *cal->sdcCalibration();
  EXPECT_NEAR(s.latRes, 0.00012547356064723835, 0.00012547356064723835 * 1e-6);
  readBack(&back);
  const sdcInfo& e = back.sdcCal[0];
  EXPECT_NEAR(e.diamM, 0.006, 1e-9);
  EXPECT_NEAR(e.radCrv, 0.02, 1e-9);
  const float want[6] = {s.camCenter[0], s.camCenter[1], s.camDiamEnd1[0], s.camDiamEnd1[1], s.camDiamEnd2[0],
                         s.camDiamEnd2[1]};
  const float got[6] = {e.camCenter[0], e.camCenter[1], e.camDiamEnd1[0], e.camDiamEnd1[1], e.camDiamEnd2[0],
                        e.camDiamEnd2[1]};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << k;
  // Half the pixel size: the same sensor coordinates span twice the pixels.
  client->cam = cameraParams{0.5e-5f, 0.5e-5f, 128, 96};
  cal->getContext();
  const sdcInfo& t = *cal->sdcCalibration();
  EXPECT_NEAR(t.diamPix, 2 * s.diamPix, 1e-3);
  EXPECT_NEAR(t.latRes, s.latRes / 2, s.latRes * 1e-5);
  EXPECT_EQ(t.camDiamEnd1[0], s.camDiamEnd1[0]);
}

// What cannot be stored is not kept: a spherical calibration whose file cannot be written leaves
// the system's record as it was and the panel's not usable; without a listed zoom nothing is
// calibrated at all.
TEST_F(PeraluxCalTest, ACalibrationThatCannotBeStoredIsNotKept) {
  si->sdcCal[0].diamM = 0.004, si->sdcCal[0].radCrv = 0.03;
  cal->instrumentIdPztDrive(3, 0);
  zoom->setSphericalRes();
  sphere(map->values);
  ASSERT_EQ(cal->getPhaseData(), 1);
  setenv("TB_CONFIG_DIR", (dir / "missing/deeper").c_str(), 1);
  tb_reset_config_dirs();
  const int16_t z = cal->getViewInfo().zoomCode;
  ASSERT_GT(z, 0);
  line(4, 20, 4 + 48 * z, 20);
  type({{6, false}, {20, false}});
  cal->calibrateBySetUp();
  EXPECT_EQ(lastError(), " Cannot write file. ");
  EXPECT_EQ(cal->sdcCalibration()->valid, 0);
  EXPECT_EQ(client->resolutionNotices, 0);
  EXPECT_EQ(si->sdcCal[0].diamM, 0.004) << "the system's record as it was";
  EXPECT_EQ(si->sdcCal[0].radCrv, 0.03);
  EXPECT_EQ(si->sdcCal[0].camDiamEnd1[0], FLT_MAX);

  std::fill(std::begin(si->nomMags), std::end(si->nomMags), 0.0);
  cal->instrumentIdPztDrive(3, 0);
  ASSERT_EQ(zoom->nSelections(), 0u);
  ASSERT_EQ(cal->getPhaseData(), 1);
  cal->calibrateBySetUp();
  EXPECT_EQ(lastError(), " No zoom to calibrate. ");
  zoom->setPlanoRes();
  type({{0.002, false}});
  script.errors.clear();
  cal->calFromUser();
  EXPECT_EQ(lastError(), " No zoom to calibrate. ");
  EXPECT_EQ(cal->resolution(), 0.0f);
  EXPECT_EQ(client->resolutionNotices, 0);
}

}  // namespace

// ---- the calibrators that step through listed magnifications: the Tarn zoom and the gauge's
// magnification changer

// The application window's panel-button item: the texts it was given, in order.
class PanelItemStub : public rt::Object {
  TS_OBJECT(PanelItemStub)
 public:
  std::vector<std::string> texts;
  PanelItemStub* strs(const char* t) { return texts.push_back(std::string("strs:") + t), this; }
  PanelItemStub* assignSTR(const char* t) { return texts.push_back(t), this; }
};
TS_CLASS(PanelItemStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("strs:", strs),
         TS_OP("assignSTR:", assignSTR));

namespace {

// The Tarn board's two-position zoom: where it is, and the faults asked for.
struct TarnZoom {
  int32_t position = 0;
  int readError = 0, driveError = 0;
  std::vector<int> driven;
};
TarnZoom tarnZoom;

// The system information of record 1 for a calibrator of the class, the calibration file in the
// test's own configuration directory.
class StepCalTest : public PeraluxCalTest {
 protected:
  void SetUp() override {
    PeraluxCalTest::SetUp();
    tarnZoom = TarnZoom{};
    inst_sequences.tarn_read_zoom = [](sysInfo*, int32_t* p) { return *p = tarnZoom.position, tarnZoom.readError; };
    inst_sequences.tarn_change_zoom = [](sysInfo*, int p) {
      if (tarnZoom.driveError) return tarnZoom.driveError;
      tarnZoom.driven.push_back(p);
      return tarnZoom.position = p, 0;
    };
  }
  void TearDown() override {
    if (step) {
      step->removeDependent(client);
      step->free();
    }
    if (item) item->free();
    inst_reset_sequences();
    PeraluxCalTest::TearDown();
  }
  template <class C>
  MagStepCalCntrlr* make() {
    step = static_cast<MagStepCal*>(C::newFrom(C::staticClass(), client));
    step->addDependent(client);
    item = rt::make<PanelItemStub>();
    step->panelButton(item);
    return step->stepPanel();
  }
  void tarn(std::initializer_list<double> nominal, std::initializer_list<double> calibrated) {
    si->system_type = 14, si->board_type = kBoardTarn, si->systemCode = 1401;
    std::fill(std::begin(si->nomMags), std::end(si->nomMags), 0.0);
    std::copy(nominal.begin(), nominal.end(), si->nomMags);
    std::copy(calibrated.begin(), calibrated.end(), si->sysMags);
  }
  MagStepCal* step = nullptr;
  PanelItemStub* item = nullptr;
};

TEST_F(StepCalTest, TheTarnZoomStepsAreItsSelections) {
  tarn({1.0, 2.5}, {0.98, 0});
  MagStepCalCntrlr* p = make<TarnCal>();
  // Before an instrument: nothing to select, the panel as it is laid out.
  EXPECT_EQ(p->nSelections(), 0u);
  EXPECT_EQ(p->selectionSTR(), std::string(14, ' '));
  EXPECT_EQ(p->readoutText(), "") << "empty until a step was selected";
  EXPECT_EQ(p->userRequest(), 2) << "Fringes is pushed in first";
  EXPECT_EQ(p->fringesButton()->outsideLeft(), p->left() + 5);
  EXPECT_EQ(p->fringesButton()->outsideTop(), p->top() + 5);
  EXPECT_EQ(p->dataButton()->outsideLeft(), p->left() + 5 + 82 + 2);
  EXPECT_EQ(p->width(), 5 + 82 + 2 + 82 + 10 + 300 + 5);
  EXPECT_EQ(p->height(), 5 + 32 + 5);
  EXPECT_EQ(item->texts, (std::vector<std::string>{std::string("strs:") + std::string(14, ' ')}));

  // The instrument: the hardware's zoom position is the step.
  tarnZoom.position = 1;
  step->perform(rt::sel<"instrumentId:">, int32_t(3));
  ASSERT_EQ(p->nSelections(), 2u);
  EXPECT_EQ(p->selectionIndex(), 1u);
  EXPECT_EQ(p->selectionSTR(), " 2.500X Zoom ");
  EXPECT_EQ(item->texts.back(), " 2.500X Zoom ");
  EXPECT_EQ(p->magnification(), 0.0f) << "step 1 has no calibration";
  step->previousSelection();
  EXPECT_EQ(p->selectionSTR(), " 1X Zoom ");
  EXPECT_FLOAT_EQ(p->magnification(), 0.98f);
  EXPECT_FLOAT_EQ(p->resolution(), kPixMm / 0.98f);
  EXPECT_EQ(tarnZoom.position, 0) << "the zoom follows";
  // A step without a calibration does not answer the other step's: no lateral scale at all.
  step->nextSelection();
  EXPECT_EQ(p->magnification(), 0.0f);
  EXPECT_EQ(p->resolution(), 0.0f);
  EXPECT_EQ(p->readoutText(), "Resolution: undefined");
  step->nextSelection();
  EXPECT_EQ(p->selectionIndex(), 0u) << "after the last, the first";
  step->previousSelection();
  EXPECT_EQ(p->selectionIndex(), 1u) << "before the first, the last";
  EXPECT_EQ(item->texts.back(), " 2.500X Zoom ");

  // Hardware faults: logged, the step stays or the first is taken.
  const struct {
    const char* what;
    int32_t position;
    int readError, driveError;
    uint32_t step;
    const char* line;
  } rows[] = {
      {"a position outside the steps", 5, 0, 0, 0, "tarn_read_zoom returned 5\n"},
      {"a read error", 1, ERR_HW_FAIL, 0, 0, "tarn_read_zoom failed\n"},
      {"a zoom that does not move", 1, 0, ERR_HW_FAIL, 0, "newSelectionIndex: tarn_change_zoom failed\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    tarnZoom.position = r.position, tarnZoom.readError = r.readError, tarnZoom.driveError = r.driveError;
    CapturePrintf log;
    step->perform(rt::sel<"instrumentId:">, int32_t(3));
    EXPECT_EQ(p->selectionIndex(), r.step);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    if (r.driveError) {
      EXPECT_EQ(p->resolution(), 0.0f) << "where the zoom is, is not known";
    }
  }
  tarnZoom.driveError = 0;
  step->nextSelection();
  EXPECT_EQ(p->selectionIndex(), 1u);
  tarnZoom.driveError = ERR_HW_FAIL;
  step->nextSelection();
  EXPECT_EQ(p->selectionIndex(), 1u) << "the zoom did not move: the step stays";
  EXPECT_EQ(p->selectionSTR(), " 2.500X Zoom ");

  // No nominal magnifications: nothing to select or calibrate.
  tarn({}, {});
  CapturePrintf log;
  step->perform(rt::sel<"instrumentId:">, int32_t(3));
  EXPECT_NE(log.text().find("TarnCalCntrlr -|updateSelections| no nominal magnifications in sysInfo\n"),
            std::string::npos);
  EXPECT_EQ(p->nSelections(), 0u);
  step->nextSelection();
  EXPECT_EQ(p->nSelections(), 0u);
  EXPECT_EQ(p->resolution(), 0.0f);
  rt::Object* answer = p->resolutionSet(0.002f);
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(static_cast<rt::CharString*>(answer)->str(), "nSel = 0");
  answer->free();
  // No instrument: nothing of the record is kept.
  step->perform(rt::sel<"instrumentId:">, int32_t(-1));
  EXPECT_EQ(p->selectionSTR(), std::string(14, ' '));
  EXPECT_EQ(p->sysInfoRecord(), nullptr);
}

// The panel's own menu, on the zoom panel and the gauge's: its entries in order, each sent to the
// panel; the stacking entries move the panel among the calibrator's layers and "Close" closes the
// calibrator's window (its owner hears "close").
TEST_F(StepCalTest, ThePanelsMenuIsSentToThePanel) {
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Move", "moveFromUser"}, {"Close", "close"}, {"To Front", "toFront"}, {"To Back", "toBack"}};
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "Tarn" : "gauge");
    MagStepCalCntrlr* p = kind == 0 ? make<TarnCal>() : make<FTPCal>();
    auto* menu = static_cast<Menu*>(p->perform(rt::sel<"defaultMenu">).obj());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->str(), "Lateral Calibrator");
    std::vector<std::pair<std::string, std::string>> seen;
    std::map<std::string, Menu*> byLabel;
    for (uint32_t i = 0; menu->children() && i < menu->children()->size(); ++i) {
      auto* e = static_cast<Menu*>(menu->children()->at(int(i)));
      seen.emplace_back(e->str(), e->selector().name());
      byLabel[e->str()] = e;
      EXPECT_EQ(e->receiver(), p) << e->str();
      EXPECT_TRUE(p->respondsTo(e->selector())) << e->str();
    }
    EXPECT_EQ(seen, expected);
    Layer* window = p->backLayer();
    ASSERT_NE(window, nullptr);
    byLabel["To Back"]->performActionOnWithWith(nullptr, byLabel["To Back"], nullptr);
    EXPECT_EQ(window->firstFrontLayer(), p);
    byLabel["To Front"]->performActionOnWithWith(nullptr, byLabel["To Front"], nullptr);
    EXPECT_EQ(window->lastFrontLayer(), p);
    const int before = client->closeNotices;
    byLabel["Close"]->performActionOnWithWith(nullptr, byLabel["Close"], nullptr);
    EXPECT_EQ(client->closeNotices, before + 1) << "the calibrator's window closed";
    menu->free();
    step->removeDependent(client);
    step->free();
    step = nullptr;
    item->free();
    item = nullptr;
  }
}

// The Tarn calibrator on the Tarn board of the simulated register bus (record 0): the zoom's end
// switches are the steps, and a zoom that never reaches its end leaves the step where it was.
TEST(TarnCalOnTheBoard, TheZoomsEndSwitchesAreItsSteps) {
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  rig.si->nomMags[0] = 1.0, rig.si->nomMags[1] = 2.5;
  rig.si->sysMags[0] = 0.98;
  auto* client = rt::make<CalClient>();
  client->si = rig.si;
  auto* cal = static_cast<TarnCal*>(TarnCal::newFrom(TarnCal::staticClass(), client));
  auto* p = static_cast<TarnCalCntrlr*>(cal->stepPanel());
  rig.set("zoom", 1);
  cal->perform(rt::sel<"instrumentId:">, int32_t(3));
  EXPECT_EQ(p->selectionIndex(), 1u) << "the zoom stands at its upper end";
  EXPECT_EQ(p->selectionSTR(), " 2.500X Zoom ");
  {
    CapturePrintf log;
    rig.set("zoom", -1);
    cal->perform(rt::sel<"instrumentId:">, int32_t(3));
    EXPECT_NE(log.text().find("tarn_read_zoom returned -1\n"), std::string::npos) << log.text();
  }
  EXPECT_EQ(p->selectionIndex(), 0u) << "between its ends: the first step";
  EXPECT_EQ(rig.get("zoom"), 0) << "and the zoom driven there";
  EXPECT_FLOAT_EQ(cal->resolution(), kPixMm / 0.98f);
  cal->nextSelection();
  EXPECT_EQ(p->selectionIndex(), 1u);
  EXPECT_EQ(rig.get("zoom"), 1);
  rig.set("zoom_stuck", 1);
  CapturePrintf log;
  cal->previousSelection();
  EXPECT_EQ(p->selectionIndex(), 1u) << "the zoom did not arrive";
  EXPECT_NE(log.text().find("tarn_change_zoom: time out error\n"), std::string::npos) << log.text();
  EXPECT_EQ(p->selectionSTR(), " 2.500X Zoom ");
  cal->free();
  client->free();
}

// What a store answers, as text ("" for nil).
std::string answered(rt::Object* a) {
  std::string s = a && a->is<rt::CharString>() ? static_cast<rt::CharString*>(a)->str() : "";
  if (a) a->free();
  return s;
}

TEST_F(StepCalTest, TarnCalibrationsAreWrittenToTheCalibrationFile) {
  tarn({1.0, 2.5}, {0, 0});
  client->cam = cameraParams{7.4e-6f, 7.4e-6f, 64, 48};
  MagStepCalCntrlr* p = make<TarnCal>();
  step->perform(rt::sel<"instrumentId:">, int32_t(3));
  // A script's resolution: 0.0074 mm pixels at 0.002 mm per pixel are a magnification of 3.7.
  EXPECT_EQ(answered(p->resolutionSet(0.002f)), "");
  EXPECT_FLOAT_EQ(p->magnification(), 3.7f);
  EXPECT_DOUBLE_EQ(si->sysMags[0], double(0.0074f / 0.002f));
  EXPECT_EQ(p->readoutText(), "Resolution: 2.000 um/pixel");
  readBack(&back);
  EXPECT_NEAR(back.sysMags[0], 3.7, 1e-4);
  EXPECT_EQ(back.nomMags[1], 2.5);
  // Values a script may not give: refused, nothing changes.
  for (float r : {0.0f, -1.0f}) EXPECT_EQ(answered(p->resolutionSet(r)), strprintf("invalid res = %g", double(r)));
  EXPECT_EQ(answered(p->magnificationSet(-2)), "invalid mag = -2");
  EXPECT_FLOAT_EQ(p->magnification(), 3.7f);
  p->resolutionSet(0.0005f);
  EXPECT_EQ(p->readoutText(), "Resolution: 0.500 um/pixel");

  // The user's line and typed length; Escape keeps the value typed.
  ASSERT_EQ(step->getPhaseData(), 1);
  const struct {
    const char* what;
    int length;
    Script::Entry typed;
    const char* error;
  } rows[] = {
      {"a 9-pixel line", 9, {1, false}, kShort},
      {"a length of 0", 40, {0, false}, kBadLength},
      {"no value", 40, {HUGE_VAL, false}, kBadLength},
      {"a 10-pixel line", 10, {0.25, false}, nullptr},
      {"Escape after typing", 50, {0.8, true}, nullptr},
  };
  int notices = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    script.errors.clear();
    const float before = p->resolution();
    line(3, 10, 3 + r.length, 10);
    type({r.typed});
    step->calibrate();
    if (r.error) {
      EXPECT_EQ(lastError(), r.error);
      EXPECT_EQ(p->resolution(), before);
      continue;
    }
    EXPECT_TRUE(script.errors.empty()) << lastError();
    EXPECT_EQ(client->resolutionNotices, ++notices);
    const int16_t z = step->getViewInfo().zoomCode;
    const double pixels = z > 0 ? double(r.length) / z : double(r.length) * -z;
    EXPECT_NEAR(p->resolution(), r.typed.value / pixels, r.typed.value / pixels * 1e-6);
  }
  for (double typed : {0.0, -0.001, HUGE_VAL}) {
    type({{typed, false}});
    step->calFromUser();
    EXPECT_EQ(lastError(), kBadRes) << typed;
  }
  // A file that cannot be written: the box says so and memory keeps the old value.
  const double kept = si->sysMags[0];
  const float res = p->resolution();
  setenv("TB_CONFIG_DIR", (dir / "missing/deeper").c_str(), 1);
  tb_reset_config_dirs();
  type({{0.004, false}});
  step->calFromUser();
  EXPECT_EQ(lastError(), " Cannot write file. ");
  EXPECT_EQ(client->resolutionNotices, notices);
  EXPECT_EQ(si->sysMags[0], kept);
  EXPECT_EQ(p->resolution(), res);
}

// The gauge on its simulated board (record 0), with the changer's four magnifications.
class GaugeCalTest : public StepCalTest {
 protected:
  void SetUp() override {
    StepCalTest::SetUp();
    link = std::make_unique<Link>(7, 16);
    g = link->si();
    g->sysIndex = 0, g->calFileNum = 0, g->systemCode = 1601, g->sysSerial = 4712, g->invertData = 1;
    // What the calibration file's reader requires of a gauge's record.
    g->lightType = 2, g->wavelengths[0].wavelength = 0.633e-6, g->diffDiskRate = -1, g->diffDiskFraction = 0.85f;
    ASSERT_EQ(ftp_alloc_info(g), 0);
    std::fill(std::begin(g->ftp->sys), std::end(g->ftp->sys), 1.0);
    const double nominal[] = {0.8, 1.0, 1.7, 4.0};
    std::copy(std::begin(nominal), std::end(nominal), g->nomMags);
    client->si = g;
  }
  void TearDown() override {
    StepCalTest::TearDown();
    std::fill(std::begin(g->nomMags), std::end(g->nomMags), 0.0);
    std::fill(std::begin(g->sysMags), std::end(g->sysMags), 0.0);
    ftp_free_info(g);
    link.reset();
  }
  std::unique_ptr<Link> link;
  sysInfo* g = nullptr;
};

TEST_F(GaugeCalTest, TheChangerStepsAndItsFieldsOfView) {
  // The field of view of each nominal magnification.
  auto* fov = rt::make<FTPCalCntrlr>();
  const struct {
    double mag;
    const char* text;
  } views[] = {{0.8, " 75 mm FOV "}, {1.0, " 65 mm FOV "}, {1.7, " 35 mm FOV "},
               {4.0, " 15 mm FOV "}, {1.005, " 65 mm FOV "}, {2.0, "  0 mm FOV "},
               // a match is a difference below 0.01, on either side
               {1.0099, " 65 mm FOV "}, {0.9901, " 65 mm FOV "}, {1.0101, "  0 mm FOV "}, {3.9899, "  0 mm FOV "}};
  for (const auto& v : views) {
    CapturePrintf log;
    EXPECT_EQ(fov->stepLabel(v.mag), v.text) << v.mag;
    const bool none = std::string(v.text) == "  0 mm FOV ";
    EXPECT_EQ(log.text().find("Cannot get FOV") != std::string::npos, none) << log.text();
  }
  fov->free();

  // Without an instrument: two steps of nominal 1 and 2, nothing stored.
  MagStepCalCntrlr* p = make<FTPCal>();
  ASSERT_EQ(p->nSelections(), 2u);
  EXPECT_EQ(p->selectionSTR(), " 65 mm FOV ");
  step->nextSelection();
  EXPECT_FLOAT_EQ(p->nominalMag(), 2);
  EXPECT_EQ(item->texts.back(), "  0 mm FOV ");

  // The instrument: the changer's position is the step; each step drives it there, the zero
  // point of the magnification left is no longer valid, and the gauge hears "newObjective".
  link->board().state.motor_position[0] = 3;  // the board counts from 1
  step->perform(rt::sel<"instrumentId:">, int32_t(4));
  ASSERT_EQ(p->nSelections(), 4u);
  EXPECT_EQ(p->selectionIndex(), 2u);
  EXPECT_EQ(p->selectionSTR(), " 35 mm FOV ");
  const int before = client->objectiveNotices;
  for (uint8_t& v : g->ftp->dmiValid) v = 1;
  const uint32_t walk[] = {3, 0, 3, 2};  // next, next (wraps), previous (wraps), previous
  for (int k = 0; k < 4; ++k) {
    const uint32_t from = p->selectionIndex();
    k < 2 ? step->nextSelection() : step->previousSelection();
    EXPECT_EQ(p->selectionIndex(), walk[k]) << k;
    int32_t at = -1;
    ASSERT_EQ(ftp_read_motor(g, &at), 0);
    EXPECT_EQ(at, int32_t(walk[k])) << "the changer is at the step";
    EXPECT_EQ(g->ftp->dmiValid[from], 0) << k;
  }
  EXPECT_EQ(g->ftp->dmiValid[1], 1) << "a magnification not left keeps its zero point";
  EXPECT_EQ(client->objectiveNotices, before + 4);
  static_cast<FTPCal*>(step)->selectSysObjSTR("65 MM fov");
  EXPECT_EQ(p->selectionIndex(), 1u) << "case and blanks aside";

  // A changer that does not move: the step and its magnification stay.
  link->board().faults.nak = 3;
  CapturePrintf log;
  step->nextSelection();
  EXPECT_EQ(p->selectionIndex(), 1u);
  EXPECT_NE(log.text().find("newSelectionIndex: ftp_change_mag failed\n"), std::string::npos) << log.text();
  EXPECT_EQ(client->objectiveNotices, before + 5);

  // A record listing 0.8, 1.0, 0, 4.0 has two steps.
  g->nomMags[2] = 0;
  step->perform(rt::sel<"instrumentId:">, int32_t(4));
  EXPECT_EQ(p->nSelections(), 2u);
}

TEST_F(GaugeCalTest, AGaugeCalibrationIsWrittenUnderTheChangersStep) {
  MagStepCalCntrlr* p = make<FTPCal>();
  step->perform(rt::sel<"instrumentId:">, int32_t(4));
  step->nextSelection();
  ASSERT_EQ(p->selectionIndex(), 1u);
  ASSERT_EQ(step->getPhaseData(), 1);
  script.errors.clear();
  line(3, 10, 12, 10);
  type({{1, false}});
  step->calibrate();
  EXPECT_EQ(lastError(), kShort) << "a 9-pixel line";
  type({{0.003, false}});
  step->calFromUser();
  EXPECT_EQ(client->resolutionNotices, 1);
  EXPECT_FLOAT_EQ(step->resolution(), 0.003f);
  EXPECT_DOUBLE_EQ(g->sysMags[1], double(kPixMm / 0.003f));
  EXPECT_EQ(g->sysMags[0], 0.0) << "only the changer's step";
  // The file's two magnification lines (a gauge's record lacks what the reader wants besides).
  std::ifstream in(dir / "vm.0");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double sys[2] = {}, nom[2] = {};
  ASSERT_NE(text.find("SysMag "), std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("SysMag "), "SysMag %lf %lf", &sys[0], &sys[1]), 2);
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("NomMag "), "NomMag %lf %lf", &nom[0], &nom[1]), 2);
  EXPECT_EQ(sys[0], 0.0);
  EXPECT_NEAR(sys[1], kPixMm / 0.003, 1e-4);
  EXPECT_EQ(nom[1], 1.0);
  EXPECT_EQ(step->obliquity(), 1.0f);
}

}  // namespace
