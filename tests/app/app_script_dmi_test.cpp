// Scripts work the position instrument of an application on a simulated readout that reads the
// world's stage travel: its type, its position in a length unit against the travel the world was
// given, the mode and index of air it is told, the gauge's DMI scale and its range, a reset, and
// the refusals (units, application types, instruments), and the prompt of a live reading on the
// desktop.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

#include "app/app.h"
#include "app_build.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/pos_instr_rig.h"
#include "model/startup/abort_check.h"
#include "script_run.h"
#include "toolkit/dialogs/prompter.h"
#include "toolkit/layer_fixture.h"

namespace {

using namespace pos_instr_rig;

struct DmiScriptRig {
  ReadoutRig readout;
  App* app = build("OrvaneApp");
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &readout.si);
  explicit DmiScriptRig(SimLineDevice* device = new SimHeidenhain) : readout(3, device) {
    app->errorReportMode(App::kReportLog);
    app->instrHardware(hw);
  }
  ~DmiScriptRig() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    if (readout.si.ftp) ftp_free_info(&readout.si);
  }
  DmiScriptRig(const DmiScriptRig&) = delete;
  DmiScriptRig& operator=(const DmiScriptRig&) = delete;
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
};

std::string failed(const std::string& text) { return "200:\n" + text + "\n"; }

TEST(ScriptDmi, TypeAndPositionInTheUnitNamed) {
  DmiScriptRig r;
  // The readout counts from where the stage stood when it was opened; it resolves 0.1 micrometre.
  r.readout.world.stage_travel = 0.001;  // metres
  EXPECT_EQ(r.run("10 resetdmi()\n"), "");
  r.readout.world.stage_travel = 0.0133;
  EXPECT_EQ(r.run("10 print getdmitype$()\n20 print abs(getdmipos(\"mm\") - 12.3) < 1e-4\n"
                  "30 print abs(getdmipos(\"in\") - 12.3 / 25.4) < 1e-5\n"
                  "40 print getdmipos(\"deg\")\n50 print getdmipos(\"\")\n60 print getdmipos(\"furlongs\")\n"),
            "Heid\n1\n1\n" + failed(" Incompatible unit specification 'deg'; internal unit is Meters ") +
                failed(" Missing unit specification ") + failed(" Unknown unit specification 'furlongs' "));
  // The length units run from code 11 (Angstroms) to 22 (Nanometers), both ends taken.
  EXPECT_EQ(r.run("10 print abs(getdmipos(\"A\") - 1.23e8) < 1e3\n20 print abs(getdmipos(\"nm\") - 1.23e7) < 1e2\n"),
            "1\n1\n");
  // A forced reset closes the readout and opens it again where the stage stands now.
  r.readout.world.stage_travel = 0.005;
  EXPECT_EQ(r.run("10 resetdmi()\n"), "");
  r.readout.world.stage_travel = 0.0133;
  EXPECT_EQ(r.run("10 print abs(getdmipos(\"mm\") - 8.3) < 1e-4\n"), "1\n");
  // Type indexes 0 to 12 have names.
  for (const auto& [type, named] : {std::pair{12, "1"}, std::pair{13, "0"}, std::pair{0, "1"}, std::pair{-1, "0"}}) {
    r.readout.si.posInstrType = type;
    EXPECT_EQ(r.run("10 t$ = getdmitype$()\n20 print len(t$) > 0\n"), std::string(named) + "\n") << type;
  }
}

TEST(ScriptDmi, ModeAndIndexOfAir) {
  DmiScriptRig r;
  EXPECT_EQ(r.run("10 setdmimode(2, 1.00031)\n20 setdmimode(3, 1)\n30 setdmimode(1, -0.5)\n"),
            failed(" DMI mode must be 1 or 2 ") + failed(" Invalid index of air "));
  EXPECT_EQ(r.readout.si.dmiMode, 25);
  EXPECT_EQ(r.readout.si.indexAir, 1.00031);
  EXPECT_EQ(r.run("10 setdmimode(1, 1.0002)\n"), "");
  EXPECT_EQ(r.readout.si.dmiMode, 24);
  EXPECT_EQ(r.run("10 setdmimode(1, 0)\n"), "") << "an index of 0 is not below 0";
  EXPECT_EQ(r.readout.si.indexAir, 0);
}

// A reset closes the instrument and opens it again; without force it is only opened again.
TEST(ScriptDmi, ResetOpensTheInstrumentAgain) {
  DmiScriptRig r;
  EXPECT_EQ(r.run("10 resetdmi()\n"), "");
  EXPECT_TRUE(r.readout.si.dmiInitialized);
  EXPECT_NE(r.readout.si.posInstrHandle, -1);
  EXPECT_EQ(r.run("10 resetdmi(0)\n"), "");
  EXPECT_TRUE(r.readout.si.dmiInitialized);
}

TEST(ScriptDmi, TheGaugesScaleAndItsRange) {
  DmiScriptRig r;
  EXPECT_EQ(r.run("10 print getdmiscale()\n"), failed(" Active instrument is not an FTP. "));
  ASSERT_EQ(ftp_alloc_info(&r.readout.si), 0);
  EXPECT_EQ(r.run("10 setdmiscale(2.5)\n20 print getdmiscale()\n30 setdmiscale(2.6)\n40 setdmiscale(1.49)\n"),
            "2.5\n" + failed("2.6 is out of range [1.5,2.5]") + failed("1.49 is out of range [1.5,2.5]"));
  EXPECT_EQ(r.readout.si.ftp->dmiScale, 2.5);
  EXPECT_EQ(r.run("10 setdmiscale(1.5)\n20 print getdmiscale()\n"), "1.5\n");
}

// zerogage needs an instrument, a gauge record and the gauge application, each refused in its
// own words.
TEST(ScriptDmi, ZeroGageRefusalsSayWhatIsMissing) {
  DmiScriptRig r;
  EXPECT_EQ(r.run("10 zerogage()\n"), failed(" Active instrument is not an FTP. "));
  ASSERT_EQ(ftp_alloc_info(&r.readout.si), 0);
  EXPECT_EQ(r.run("10 zerogage()\n"), failed(" Not an FTP app. "));
  r.app->instrHardware(nullptr);
  EXPECT_EQ(r.run("10 zerogage()\n"), failed(" There is no active instrument. "));
  r.app->instrHardware(r.hw);
}

// The captured positions stay "no value" where the application cannot reach a DMI.
TEST(ScriptDmi, CapturedPositionsStayUnsetWithoutAccess) {
  sysInfo si{};
  App* app = build("KVLApp");
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  ASSERT_EQ(app->dmiCtrl(), nullptr);
  EXPECT_EQ(run_script_lines(app, "10 dim p(3)\n20 p(2) = 7\n30 getdmiposacq(p, \"mm\")\n"
                                  "40 print p(1)\n42 print p(2)\n44 print p(3)\n50 print getdmitype$()\n"),
            failed(" This application type does not allow access to a DMI. ") + "1.79769e+308\n1.79769e+308\n1.79769e+308\n" +
                failed(" This application type does not allow access to a DMI. "));
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

}  // namespace

namespace app_script_dmi_test {

// The Heidenhain readout, which lets the test look at the desktop after each reading it answers.
class WatchedHeidenhain : public SimHeidenhain {
 public:
  std::function<void()> afterRead;

 protected:
  void answer(const std::string& command, std::string* reply) override {
    SimHeidenhain::answer(command, reply);
    if (afterRead) afterRead();
  }
};

class ScriptDmiPrompt : public layertest::LayerFixture {
 protected:
  // An application built by an earlier case opened the display for its colours.
  void SetUp() override {
    if (gp_isInitialized()) gp_shutdown();
    LayerFixture::SetUp();
  }
};

// readdmi reads until a mouse button is pressed: meanwhile its prompt stands on the desktop's middle, drawn,
// and when the reading ends it is taken off the desktop again, not only erased.
TEST_F(ScriptDmiPrompt, ThePromptIsOnTheDesktopWhileTheReadingRuns) {
  auto* device = new WatchedHeidenhain;
  DmiScriptRig r(device);
  const int ground = at(200, 150);
  int reads = 0;
  bool prompted = false, painted = false;
  device->afterRead = [&] {
    if (auto* p = layertest::shown_front<Prompter>()) {
      prompted = std::string(p->str()).find("Move the part, then stop") != std::string::npos &&
                 p->containsPt(pt_make(200, 150));
      painted = at(200, 150) != ground;
    }
    if (++reads == 3) userAbortFlag = 1;
  };
  // Ended here by the abort, which the script hears as its error; the next line runs.
  EXPECT_EQ(r.run("10 readdmi(\" Move the part, then stop \")\n20 print 1\n"), "200:\n Processing aborted. \n1\n");
  device->afterRead = nullptr;
  EXPECT_GE(reads, 3);
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(painted);
  for (uint32_t i = 0; i < baseLayer->frontLayerCount(); ++i)
    EXPECT_FALSE(baseLayer->frontLayerAtIndex(i)->is<Prompter>());
  EXPECT_EQ(at(200, 150), ground);
}

}  // namespace app_script_dmi_test
