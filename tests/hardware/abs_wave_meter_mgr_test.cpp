// The wavelength meter's manager over the simulated meter: its cells in their groups, an
// acquisition into the attribute cells (the air wavelength against the index-of-air formula in
// Python, tools/air_wavelength.py), the error boxes with the meter's text, and the readings of a
// data file's attribute block.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "hardware/abs_wave_meter_mgr.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/wavemeter/awm.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num_dc.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"
#include "test_data.h"

// The application as the manager sees it: the groups it is handed, its system record and index.
class AwmApp : public rt::Object {
  TS_OBJECT(AwmApp)
 public:
  // All three calls append to the same vector, so a group's index records only the order in which
  // the manager handed it over.
  void addParam(rt::Object* g) { groups.push_back(g); }
  void addAttrib(rt::Object* g) { groups.push_back(g); }
  void addActuator(rt::Object* g) { groups.push_back(g); }
  void* getSysInfoPtr() { return si; }
  double indexAir() { return index; }
  std::vector<rt::Object*> groups;
  sysInfo* si = nullptr;
  double index = 1.00027;
};
// The names given to TS_OP are the selectors under which these methods can be called, so they must
// stay spelled as the callers send them, colon included for the ones that take an argument.
TS_CLASS(AwmApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("addParam:", addParam),
         TS_OP("addAttrib:", addAttrib), TS_OP("addActuator:", addActuator), TS_OP("getSysInfoPtr", getSysInfoPtr),
         TS_OP("indexAir", indexAir));

namespace abs_wave_meter_mgr_test {
namespace {

// Indexed by reading number, which is not the order of the cells in their group: input power is
// reading 2 here but the last cell there.
constexpr const char* kAttrIdents[] = {"A_AWM_VACUUM_WAVELENGTH", "A_AWM_AIR_WAVELENGTH",   "A_AWM_INPUT_POWER",
                                       "A_AWM_AIR_TEMPERATURE",   "A_AWM_AIR_PRESSURE",     "A_AWM_AIR_REL_HUMIDITY",
                                       "A_AWM_AIR_QUALITY"};

// Yields -1 when the pipe does not open or no number can be read from it. No wavelength comes near
// that, so the comparison then fails instead of passing by accident.
double air_wavelength_from_python(double vacuum, double t, double p, double h) {
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s %.10f %g %g %g", TS_AIR_WAVELENGTH, vacuum, t, p, h);
  // The unique_ptr calls pclose on every way out, and skips it when popen gave null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd, "r"), pclose);
  double v = 0;
  return pipe && std::fscanf(pipe.get(), "%lf", &v) == 1 ? v : -1;
}

// The port in the system record points into the rig's own string, and the destructor frees the
// application and the manager, so a rig must stay in place and not be copied.
struct MeterRig {
  std::string file;
  sysInfo si{};
  AwmApp* app = rt::make<AwmApp>();
  AbsWaveMeterMgr* mgr;
  void* sim;
  MeterRig(const char* path = TS_SIM_AWM) : file(path), sim(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    si.absWaveMeterMode = 1;
    si.absWaveMeterPort = file.data();
    app->si = &si;
    mgr = AbsWaveMeterMgr::newForApp(AbsWaveMeterMgr::staticClass(), app);
    // This order fixes the group numbers that child() takes: 0 for parameters, 1 for attributes, 2
    // for actuators.
    mgr->addParametersToMasterModel()->addAttributesToMasterModel()->addActuatorsToMasterModel();
    fn<void (*)()>("SimAwmReset")();
  }
  // The meter is shut down while its library is still mapped, and the groups are freed before the
  // application that holds the list of them. The library is closed last.
  ~MeterRig() {
    if (awm_loaded()) (void)awm_shutdown();
    for (rt::Object* g : app->groups) g->free();
    mgr->free();
    app->free();
    if (sim) dlclose(sim);
  }
  template <class F>
  F fn(const char* name) {
    // Nothing checks the signature: F must match the exported function exactly, or the call is
    // undefined.
    return reinterpret_cast<F>(dlsym(sim, name));
  }
  void knob(const char* k, double v) { fn<int (*)(const char*, double)>("SimAwmControl")(k, v); }
  // Takes a reading number, not a position in the group: value(2) is the input power, while
  // child(1, 2) is the air temperature.
  double value(int reading) { return mgr->attrCell(reading)->number(); }
  template <class T = ParamCell>
  T* child(int group, int index) {
    // Both casts are unchecked, so T has to be the real class of the cell at that position.
    return static_cast<T*>(static_cast<MnuPC*>(app->groups[size_t(group)])->children()->at(index));
  }
};

TEST(AbsWaveMeterMgr, CellsInTheirGroups) {
  MeterRig r;
  // An assertion rather than an expectation, because the loop below indexes three groups.
  ASSERT_EQ(r.app->groups.size(), 3u);
  const char* groups[][2] = {{"P_ABS_WAVE_METER", "Absolute Wavelength Meter"},
                             {"A_ABS_WAVE_METER", "Absolute Wavelength Meter"},
                             {"B_ABS_WAVE_METER", "Absolute Wavelength Meter"}};
  for (int g = 0; g < 3; ++g) {
    auto* m = static_cast<ParamCell*>(r.app->groups[size_t(g)]);
    EXPECT_STREQ(m->identSTR(), groups[g][0]);
    EXPECT_STREQ(m->labelSTR(), groups[g][1]);
  }
  SelPC* mode = r.mgr->acquisitionModePC();
  // Compares pointers: the cell in the group and the one the manager returns must be the same
  // object, so that a choice made in the menu reaches the manager.
  EXPECT_EQ(r.child<SelPC>(0, 0), mode);
  EXPECT_STREQ(mode->identSTR(), "P_AWM_ACQUISITION_MODE");
  EXPECT_STREQ(mode->labelSTR(), "AWM Acquisition Mode:");
  EXPECT_EQ(mode->selectionKey(), 0);
  EXPECT_EQ(mode->dropDownMenu(), 0);
  EXPECT_EQ(r.mgr->autoAcquisitionEnabled(), 0);
  mode->selectionKey(1);
  EXPECT_EQ(r.mgr->autoAcquisitionEnabled(), 1);

  // Listed by position in the group, with the input power last.
  const char* attrs[][2] = {{"A_AWM_VACUUM_WAVELENGTH", "AWM Vacuum Wavelength (nm):"},
                            {"A_AWM_AIR_WAVELENGTH", "AWM Air Wavelength (nm):"},
                            {"A_AWM_AIR_TEMPERATURE", "AWM Air Temperature (degC):"},
                            {"A_AWM_AIR_PRESSURE", "AWM Air Pressure (mmHg):"},
                            {"A_AWM_AIR_REL_HUMIDITY", "AWM Air Relative Humidity (%):"},
                            {"A_AWM_AIR_QUALITY", "AWM Air Quality:"},
                            {"A_AWM_INPUT_POWER", "AWM Input Power (mW):"}};
  for (int i = 0; i < 7; ++i) {
    auto* c = r.child<NumDC>(1, i);
    EXPECT_STREQ(c->identSTR(), attrs[i][0]);
    EXPECT_STREQ(c->labelSTR(), attrs[i][1]);
    EXPECT_EQ(c->optionMask(), 6);
    EXPECT_EQ(c->updateMode(), 2);
    EXPECT_EQ(c->menuKey(), 4);
  }
  const char* buttons[][3] = {{"B_AWM_ACQUIRE", "AWM Acquire", "AWM_acquire"},
                              {"B_AWM_SHOW_LAST_ERROR", "AWM Show Last Error", "AWM_showLastError"}};
  for (int i = 0; i < 2; ++i) {
    auto* b = r.child<ActPC>(2, i);
    EXPECT_STREQ(b->identSTR(), buttons[i][0]);
    EXPECT_STREQ(b->labelSTR(), buttons[i][1]);
    EXPECT_EQ(b->client(), r.mgr);
    // The third column is compared as an interned selector; with the manager as client, it names
    // the manager method that a press runs.
    EXPECT_EQ(b->actionSelector(), rt::intern(buttons[i][2]));
  }
}

TEST(AbsWaveMeterMgr, AcquireButtonFillsTheCells) {
  MeterRig r;
  r.knob("temperature", 22.5);
  r.knob("pressure", 745);
  r.knob("humidity", 38);
  // The flag is global, so it is cleared first; otherwise a value left from earlier could fail the
  // check after the press.
  userAbortFlag = 0;
  // Pressing the button instead of calling the manager also exercises the button's client and
  // selector.
  r.child<ActPC>(2, 0)->actuate();
  EXPECT_EQ(userAbortFlag, 0) << "a reading taken raises no abort";
  EXPECT_NEAR(r.value(0), 632.8, 1e-9);
  // The script gets the same air values that were set on the simulator, so both sides work from
  // equal input.
  EXPECT_NEAR(r.value(1), air_wavelength_from_python(632.8, 22.5, 745, 38), 1e-9);
  EXPECT_DOUBLE_EQ(r.value(3), 22.5);
  EXPECT_DOUBLE_EQ(r.value(4), 745);
  EXPECT_DOUBLE_EQ(r.value(5), 38);
  EXPECT_DOUBLE_EQ(r.value(2), 0.8);

  // A failed acquisition empties the wavelengths and the power, keeps the air, and shows the
  // meter's text under the program's message.
  r.knob("fail_acquire", 1);
  r.fn<void (*)(const char*)>("SimAwmSetError")("beam blocked");
  CapturePrintf log;
  r.child<ActPC>(2, 0)->actuate();
  // The reported failure raises the abort flag, so that what pressed the button stops there.
  EXPECT_EQ(userAbortFlag, 1);
  // Cleared again so that the raised flag does not leak into later tests.
  userAbortFlag = 0;
  for (int i : {0, 1, 2}) EXPECT_EQ(r.value(i), kNoValue) << kAttrIdents[i];
  EXPECT_DOUBLE_EQ(r.value(3), 22.5);
  const std::string& text = CapturePrintf::text();
  EXPECT_NE(text.find(" Absolute Wavelength Meter acquire failed.  \n "), std::string::npos) << text;
  EXPECT_NE(text.find(" \n AWM acquire failed: \n beam blocked  \n"), std::string::npos) << text;

  // Without this, "beam blocked" would still be found in the text of the failed acquisition, and
  // the check below would prove nothing.
  CapturePrintf::clear();
  r.mgr->AWM_showLastError();
  EXPECT_NE(CapturePrintf::text().find(" Last Absolute Wavelength Meter error: \n "), std::string::npos);
  EXPECT_NE(CapturePrintf::text().find("beam blocked"), std::string::npos);
}

TEST(AbsWaveMeterMgr, MissingAirWavelengthComesFromTheIndexOfAir) {
  MeterRig r(TS_SIM_AWM_MINIMAL);
  r.mgr->AWM_acquire();
  EXPECT_NEAR(r.value(0), 632.8, 1e-9);
  // This simulator leaves the air wavelength to be worked out as vacuum wavelength over the
  // application's index: 632.8 / 1.00027 is about 632.6292.
  EXPECT_DOUBLE_EQ(r.value(1), 632.8 / 1.00027);
  for (int i : {2, 3, 4, 5, 6}) EXPECT_EQ(r.value(i), kNoValue) << kAttrIdents[i];
  // Without a system record nothing happens.
  r.app->si = nullptr;
  r.mgr->AWM_acquire();
  // The earlier value stays, unlike after a failed acquisition, which empties the wavelengths.
  EXPECT_DOUBLE_EQ(r.value(1), 632.8 / 1.00027);
}

TEST(AbsWaveMeterMgr, ReadingsOfADataFile) {
  MeterRig r;
  CapturePrintf log;
  // No acquisition has been made since the simulator was reset, so the message falls back to "No
  // error."
  r.mgr->AWM_showLastError();
  EXPECT_NE(CapturePrintf::text().find(" Last Absolute Wavelength Meter error: \n  No error.  "), std::string::npos)
      << CapturePrintf::text();

  dfAttr a{};
  a.awm_valid = 1;
  a.awm_vacuum_wavelength = 632.99f;
  a.awm_air_wavelength = 0;        // not above 0: emptied
  a.awm_air_temperature = -3.5f;   // no lower bound
  a.awm_air_pressure = -1;         // emptied
  a.awm_air_rel_humidity = 0;      // at least 0: kept
  a.awm_air_quality = FLT_MAX;     // the no-value of the block
  a.awm_input_power = 1.25f;
  r.mgr->AWM_setAttrCellsFromDfAttr(&a);
  // Ordered by reading number, so 1.25 stands third. The wavelength is written as a widened float
  // because 632.99f is not exactly the double 632.99; 1.25 and -3.5 are exact in both types.
  const double expected[] = {double(632.99f), kNoValue, 1.25, -3.5, kNoValue, 0, kNoValue};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.value(i), expected[i]) << kAttrIdents[i];

  // The other fields keep their values, so this shows that the flag alone empties all seven cells,
  // including those just filled.
  a.awm_valid = 0;
  r.mgr->AWM_setAttrCellsFromDfAttr(&a);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.value(i), kNoValue) << kAttrIdents[i];
}

// Each reading a meter delivers just below, on and above 0: the wavelengths must be above 0, the
// temperature may be anything, the other readings at least 0.
TEST(AbsWaveMeterMgr, EachReadingAcceptedOnItsSideOfZero) {
  // One rig serves all 21 combinations, so a cell that kept its value from the round before would
  // fail the next one.
  MeterRig r;
  for (int reading = 0; reading < 7; ++reading)
    for (double v : {-0.5, 0.0, 0.5}) {
      SCOPED_TRACE(testing::Message() << kAttrIdents[reading] << " " << v);
      awmResults results;
      // Every reading but the one under test is marked absent with the meter's own marker, which
      // has to come out as kNoValue in the cells.
      for (double& x : results.values) x = kAwmNoValue;
      results.values[reading] = v;
      r.mgr->AWM_setAttrCellsFromAwmResults(&results);
      const bool wavelength = reading == 0 || reading == 1, temperature = reading == 3;
      // At -0.5 only the temperature is kept; at 0 the two wavelengths are still emptied but the
      // power, pressure, humidity and quality are kept; at 0.5 all are kept.
      const bool kept = temperature || (wavelength ? v > 0 : v >= 0);
      // The condition groups as (i == reading && kept), so the six other cells must be empty
      // whatever v is.
      for (int i = 0; i < 7; ++i) EXPECT_EQ(r.value(i), i == reading && kept ? v : kNoValue) << kAttrIdents[i];
    }
}

}  // namespace
}  // namespace abs_wave_meter_mgr_test
