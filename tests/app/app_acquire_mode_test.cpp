// The acquisition-mode selection: the modes each system type offers each application family, the
// saved choice kept over rebuilds, and a change of mode that asks before switching the PIFOC and
// takes a declined change back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "views/params/sel_pc.h"

namespace app_acquire_mode_test {

namespace {

// The log is emptied by the constructor of each Rig, so a test that goes on with the same Rig
// clears it by hand before it counts questions again.
std::vector<std::string> g_questions;
// Unlike the log, the answer outlives a Rig, so a test sets it before the change it is meant to
// answer: 0 declines, 1 accepts.
int g_answer = 0;
// The hook takes a bare function with no context argument, so the script and its log have to be
// globals of the file.
int scripted(const char* question) {
  g_questions.push_back(question);
  return g_answer;
}

// One application of a named family wired to an instrument record that the test owns and edits
// freely. The lists are not built by the constructor: a test first changes `si` or the startup
// settings, then calls the rebuild itself, and calls it again after a later change.
struct Rig {
  explicit Rig(const char* family, int system_type, int board_type = 1) {
    // Must come before the assignments below. Tests rely on the zeros of the fields nobody sets:
    // no PIFOC, no phase-shifter node, no ramps, no follow flags and an undersample of 0.
    std::memset(&si, 0, sizeof si);
    // The grabber type has to be nonzero for any mode to be offered: with 0 the list is " None "
    // whatever the system type.
    si.valid = 1, si.system_type = system_type, si.board_type = board_type, si.frameGrabberType = 2;
    si.pztPower = -1;
    app = static_cast<App*>(rt::class_named(family)->create());
    cell = SelPC::withEntries("P_ACQUISITION_MODE", "Acquisition Mode:", {});
    app->addParam(cell);
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
    // The earlier hook is kept in the Rig. Several Rigs may live in one test: they are destroyed
    // in reverse order, so each puts back what it found and the first one made restores the hook
    // from before the test.
    old = App::setAcquireModeQuestion(&scripted);
    g_questions.clear();
  }
  // The application lets go of the hardware object before either is freed, and the PIFOC record
  // goes last because `si` still points at it until then. Without with_pifoc() the pointer is null
  // and the delete does nothing.
  ~Rig() {
    App::setAcquireModeQuestion(old);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    delete pifoc;
    // A process-wide setting that tests switch on after construction; clearing it here keeps it
    // from reaching the next Rig.
    startupSettings.diagnosticsEnabled = 0;
  }
  // A copy would free the same application, hardware object and PIFOC record a second time, and
  // its hardware object would have been made from the address of the other Rig's `si`.
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  // Labels in list order, so that a comparison checks the order of the modes as well as their
  // presence. The order matters because the first entry is the default.
  std::vector<std::string> labels() const {
    std::vector<std::string> l;
    for (int i = 0; i < cell->size(); ++i) l.push_back(cell->labelAt(i));
    return l;
  }
  // The record is zeroed, owned by the Rig and deleted by its destructor. Call it at most once per
  // Rig, since a second call would drop the first record without deleting it.
  void with_pifoc() {
    pifoc = new sysPifoc{};
    si.pifoc = pifoc;
  }
  sysInfo si;
  App* app = nullptr;
  SelPC* cell = nullptr;
  InterfHw* hw = nullptr;
  sysPifoc* pifoc = nullptr;
  App::AskYesNo old = nullptr;
};

using Labels = std::vector<std::string>;

// Each row is one combination of family, system type, board and options. Neighbouring rows often
// differ in a single input: type 21 loses "Phase" and "Fringe" when board 5 becomes board 9, and
// type 23 loses only "Phase" without its phase-shifter node.
TEST(AcquireMode, ChoicesOfEachSystemTypeForEachFamily) {
  struct Case {
    const char* family;
    int system_type, board_type;
    bool diagnostics, phase_node;
    Labels want;
  };
  const Case cases[] = {
      {"OrvaneApp", 1, 1, false, false, {"Phase", "Fringe", "Intens", "Snap Fringe"}},
      {"OrvaneApp", 4, 3, false, false, {"Phase", "Fringe", "Intens", "Snap Fringe"}},
      {"FTPApp", 4, 3, false, false, {"Intens", "Snap Fringe"}},
      {"VexorApp", 7, 1, false, false, {"Scan", "Phase", "Intens", "Snap Fringe"}},
      {"VexorApp", 7, 1, true, false, {"Scan", "Phase", "Intens", "Snap Fringe", "Fringe"}},
      {"FTPApp", 7, 1, true, false, {"Scan", "Intens", "Snap Fringe"}},
      {"VexorApp", 2, 1, false, false, {"Phase", "Intens", "Snap Fringe"}},
      {"FTPApp", 2, 1, false, false, {"Intens", "Snap Fringe"}},
      {"VexorApp", 5, 1, false, false, {"Scan", "Intens", "Snap Fringe"}},
      {"VexorApp", 22, 8, true, false, {"Scan", "Intens", "Snap Fringe", "Fringe"}},
      {"FTPApp", 16, 7, false, false, {"Scan", "Intens"}},
      {"KVLApp", 19, 3, false, false, {"FTPSI", "Phase", "Intens", "Snap Fringe"}},
      {"OrvaneApp", 30, 8, false, false, {"Intens", "Phase", "Snap Fringe"}},
      {"KVLApp", 1, 1, false, false, {" None "}},
      {"OrvaneApp", 21, 5, false, false, {"Phase", "Fringe", "Snap Fringe", "Intens"}},
      {"OrvaneApp", 21, 9, false, false, {"Snap Fringe", "Intens"}},
      {"OrvaneApp", 23, 8, false, true, {"Phase", "Fringe", "Intens", "Snap Fringe"}},
      {"OrvaneApp", 23, 8, false, false, {"Fringe", "Intens", "Snap Fringe"}},
      {"OrvaneApp", 24, 8, false, false, {"Snap Fringe", "Fringe", "Intens"}},
      {"OrvaneApp", 9, 1, false, false, {" None "}},
      {"OrvaneApp", 0, 1, false, false, {" None "}},
      {"OrvaneApp", 36, 1, false, false, {" None "}},
  };
  for (const Case& c : cases) {
    // A new Rig for each row, so no saved mode and no diagnostic setting carries over from the row
    // before.
    Rig r(c.family, c.system_type, c.board_type);
    // Set after the Rig is built and before the list is, since the rebuild below is what has to
    // see it.
    startupSettings.diagnosticsEnabled = c.diagnostics;
    r.si.triplePztAvail = c.phase_node;
    r.app->setAcquireModeSelections();
    EXPECT_EQ(r.labels(), c.want) << c.family << " on system type " << c.system_type;
    // With nothing saved the first entry is chosen, whichever mode that is: "Scan" for VexorApp on
    // type 7, "FTPSI" for KVLApp on type 19.
    EXPECT_EQ(r.cell->selectionIndex(), 0) << c.family << " on system type " << c.system_type;
  }
  // The first row above offers four modes for this family and type, so the empty choice here comes
  // from the missing grabber alone.
  Rig none("OrvaneApp", 1);
  none.si.frameGrabberType = 0;
  none.app->setAcquireModeSelections();
  EXPECT_EQ(none.labels(), Labels{" None "});
  // " None " has key 0, the key that "Phase" has in a full list. The key alone does not tell the
  // two apart, which is why the label is checked too.
  EXPECT_EQ(none.cell->selectionKey(), 0);
}

// Every system type of each group, with the range's ends, for a family that takes every mode
// (without and with the diagnostic mode), the gauge family and the wavelength-tuning family.
TEST(AcquireMode, EverySystemTypeOfEachGroup) {
  const Labels none{" None "};
  // `plain` and `diagnostic` are what OrvaneApp offers without and with the diagnostic setting;
  // `gauge` is what FTPApp offers with the setting on.
  struct Group {
    std::vector<int> types;
    Labels plain, diagnostic, gauge;
  };
  // The types 1 to 35 each stand in exactly one group, and -1, 0 and 36 stand for values outside
  // the range. The diagnostic setting makes a difference in the first three groups only, where it
  // adds "Fringe" at the end for OrvaneApp; FTPApp gains nothing from it there.
  const Group groups[] = {
      {{2, 3, 6, 12, 29, 35},
       {"Phase", "Intens", "Snap Fringe"},
       {"Phase", "Intens", "Snap Fringe", "Fringe"},
       {"Intens", "Snap Fringe"}},
      {{5, 11, 22, 28, 31, 34},
       {"Scan", "Intens", "Snap Fringe"},
       {"Scan", "Intens", "Snap Fringe", "Fringe"},
       {"Scan", "Intens", "Snap Fringe"}},
      {{7, 13, 20},
       {"Scan", "Phase", "Intens", "Snap Fringe"},
       {"Scan", "Phase", "Intens", "Snap Fringe", "Fringe"},
       {"Scan", "Intens", "Snap Fringe"}},
      {{9, 10, 0, -1, 36}, none, none, none},
      {{16}, {"Scan", "Intens"}, {"Scan", "Intens"}, {"Scan", "Intens"}},
      {{21},
       {"Phase", "Fringe", "Snap Fringe", "Intens"},
       {"Phase", "Fringe", "Snap Fringe", "Intens"},
       {"Snap Fringe", "Intens"}},
      {{23, 25, 26},
       {"Phase", "Fringe", "Intens", "Snap Fringe"},
       {"Phase", "Fringe", "Intens", "Snap Fringe"},
       {"Intens", "Snap Fringe"}},
      {{24}, {"Snap Fringe", "Fringe", "Intens"}, {"Snap Fringe", "Fringe", "Intens"}, {"Snap Fringe", "Fringe", "Intens"}},
      {{1, 4, 8, 14, 15, 17, 18, 27, 32, 33},
       {"Phase", "Fringe", "Intens", "Snap Fringe"},
       {"Phase", "Fringe", "Intens", "Snap Fringe"},
       {"Intens", "Snap Fringe"}},
      {{19, 30}, {"Intens", "Phase", "Snap Fringe"}, {"Intens", "Phase", "Snap Fringe"}, {"Intens", "Phase", "Snap Fringe"}},
  };
  for (const Group& g : groups)
    for (int type : g.types) {
      struct {
        const char* family;
        bool diagnostics;
        const Labels& want;
      } runs[] = {{"OrvaneApp", false, g.plain}, {"OrvaneApp", true, g.diagnostic}, {"FTPApp", true, g.gauge}};
      for (const auto& run : runs) {
        // Board 5 for every type: type 21 offers "Phase" and "Fringe" on it, which it does not on
        // board 9.
        Rig r(run.family, type, 5);
        startupSettings.diagnosticsEnabled = run.diagnostics;
        // Types 23, 25 and 26 need the node to offer "Phase"; the loop at the end of the test
        // leaves the flag at zero to show the difference.
        r.si.triplePztAvail = 1;
        r.app->setAcquireModeSelections();
        EXPECT_EQ(r.labels(), run.want) << run.family << (run.diagnostics ? " (diagnostic)" : "") << " on " << type;
      }
      Rig k("KVLApp", type, 5);
      k.app->setAcquireModeSelections();
      // Only types 19 and 30 give the wavelength-tuning family any modes, and there "FTPSI" comes
      // ahead of "Phase".
      const Labels tuning = type == 19 || type == 30 ? Labels{"FTPSI", "Phase", "Intens", "Snap Fringe"} : none;
      EXPECT_EQ(k.labels(), tuning) << "KVLApp on " << type;
    }
  // Without a phase-shifter node the bus instruments offer no "Phase".
  for (int type : {23, 25, 26}) {
    Rig r("OrvaneApp", type, 5);
    r.app->setAcquireModeSelections();
    EXPECT_EQ(r.labels(), (Labels{"Fringe", "Intens", "Snap Fringe"})) << type;
  }
}

TEST(AcquireMode, TheSavedChoiceComesBackWhenTheListHasIt) {
  Rig r("VexorApp", 7);
  // The mark for "nothing saved" cannot be 0, because 0 is the key of "Phase" and a valid saved
  // choice.
  EXPECT_EQ(r.app->savedAcquireMode(), 0x7FFFFFFF);  // never saved
  r.app->setAcquireModeSelections();
  // Keys are not positions: on this instrument "Intens" has key 3 but is the third entry, index 2.
  // The rebuild below has to find it by its key.
  r.cell->selectionKey(3);  // "Intens"
  r.app->saveAcquireMode();
  r.app->setAcquireModeSelections();
  EXPECT_STREQ(r.cell->selectionLabel(), "Intens");
  // A gauge application on the same instrument lacks "Phase": a saved "Phase" gives the first.
  Rig g("FTPApp", 7);
  g.app->setAcquireModeSelections();
  g.cell->selectionKey(2);
  g.app->saveAcquireMode();
  EXPECT_EQ(g.app->savedAcquireMode(), 2);
  Rig v("VexorApp", 7);
  v.app->setAcquireModeSelections();
  v.cell->selectionKey(0);
  v.app->saveAcquireMode();
  // The same application sees its instrument change type between two rebuilds. Type 5 offers
  // "Scan", "Intens" and "Snap Fringe", so the saved key 0 finds no entry and the first one is
  // taken.
  v.si.system_type = 5;  // the list now lacks "Phase"
  v.app->setAcquireModeSelections();
  EXPECT_STREQ(v.cell->selectionLabel(), "Scan");
  // The fallback changes the selection only. Were the saved mode overwritten during a rebuild, the
  // user's choice would be lost as soon as an instrument lacked it once.
  EXPECT_EQ(v.app->savedAcquireMode(), 0);  // kept for when the instrument offers it again
  // Without the saved mode in the list the PIFOC's configuration decides.
  Rig w("VexorApp", 5);
  w.app->setAcquireModeSelections();
  w.si.phaseShiftKind = 1;
  w.app->setAcquireModePC();
  EXPECT_STREQ(w.cell->selectionLabel(), "Scan");
}

TEST(AcquireMode, APifocSwitchIsAskedAndADeclinedChangeTakenBack) {
  // A process-wide setting, saved here and put back at the end. The blocks between use EXPECT
  // only, which does not leave the test early, so the restoring line is reached after a failed
  // check too.
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  {
    // Type 13 lists both "Scan" (key 2) and "Phase" (key 0), so both ends of the switch can be
    // selected.
    Rig r("VexorApp", 13, 8);
    r.with_pifoc();
    r.si.phaseShiftKind = 1;  // in its scan configuration
    r.app->setAcquireModeSelections();
    r.cell->selectionKey(2);
    // Saved before the user's pick: the saved mode and the PIFOC's configuration then both say
    // "Scan", the state that the declined change has to come back to.
    r.app->saveAcquireMode();
    r.cell->selectionKey(0);  // the user picks "Phase"
    g_answer = 0;
    r.app->setAcquireMode();
    // The whole log is compared, so this also checks that the question was asked once and not
    // repeated while the selection was taken back.
    EXPECT_EQ(g_questions, Labels{" Change to Phase mode ? "});
    EXPECT_STREQ(r.cell->selectionLabel(), "Scan");
    EXPECT_EQ(r.si.phaseShiftKind, 1);
    // "Intens" and "Snap Fringe" never ask and never switch.
    g_questions.clear();
    // Keys 3 and 8 are applied with the answer still set to decline. The PIFOC keeps its scan
    // configuration through both.
    for (int key : {3, 8}) {
      r.cell->selectionKey(key);
      r.app->setAcquireMode();
    }
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ(r.si.phaseShiftKind, 1);
  }
  {
    // Answered yes on a board that cannot switch: the failure is reported once at the end.
    Rig r("VexorApp", 7, 1);
    r.with_pifoc();
    // In its phase configuration, so that picking "Scan" is a real change and the question is
    // asked.
    r.si.phaseShiftKind = 2;
    r.app->setAcquireModeSelections();
    r.cell->selectionKey(2);
    g_answer = 1;
    r.app->setAcquireMode();
    EXPECT_EQ(g_questions, Labels{" Change to Scan mode ? "});
    EXPECT_GT(r.app->errorNum(), 0);
    // A failed switch is not treated like a declined one: the selection stays on what the user
    // picked, and the failure shows in the error number.
    EXPECT_STREQ(r.cell->selectionLabel(), "Scan");
  }
  interactiveMode = interactive;
}

}  // namespace

namespace {

// One input mode as the tests write it: frame size in pixels, rate in hertz and bits per pixel.
struct Mode {
  int width, height;
  double rate;
  int bits;
};

// The choices of a camera with these input modes, in phase or scan acquisition.
struct CameraRig : Rig {
  // VexorApp on type 7 offers both "Scan" and "Phase", so either value of `scan` names an entry
  // that exists.
  CameraRig(int camera_type, std::vector<Mode> modes, bool scan = false) : Rig("VexorApp", 7) {
    si.cameraType = camera_type;
    // The record keeps the modes in parallel arrays: slot i of the sizes and rates and entry 12 +
    // i of the parameters describe the same mode. The slot number comes back as the highest hex
    // digit of a choice's key.
    si.primaryModeCount = int32_t(modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
      si.modeSizes[i][0] = int16_t(modes[i].width), si.modeSizes[i][1] = int16_t(modes[i].height);
      si.modeRates[i] = modes[i].rate;
      si.modeParams[12 + i] = modes[i].bits;
    }
    camera = SelPC::withEntries("P_CAMERA_MODE", "Camera Mode:", {});
    app->addParam(camera);
    // The acquisition cell starts empty, so its list has to be built before a key can be selected
    // in it.
    app->setAcquireModeSelections();
    cell->selectionKey(scan ? 2 : 0);
  }
  // Rebuilds the list at every call, so tests also call it just for that effect after changing the
  // record. Read a key by its hex digits: input mode slot, undersample, and one frame taken in so
  // many. 0x121 is slot 1 halved, 640x480 shown as 320x240; 0x112 is slot 1 with every second
  // frame, 29.97 Hz shown as 15 Hz. The low digit of type 4's keys is the number after the U in
  // its labels instead.
  std::vector<std::pair<int, std::string>> choices() {
    app->setCameraModeSelections();
    std::vector<std::pair<int, std::string>> c;
    for (int i = 0; i < camera->size(); ++i) c.emplace_back(camera->keyAt(i), camera->labelAt(i));
    return c;
  }
  SelPC* camera = nullptr;
};

using Choices = std::vector<std::pair<int, std::string>>;

TEST(CameraMode, ChoicesOfEachCameraType) {
  // `ramps` has a default, so the rows that do not need ramps leave it out.
  struct Case {
    const char* name;
    int type;
    std::vector<Mode> modes;
    bool scan;
    Choices want;
    std::vector<std::pair<float, int16_t>> ramps = {};  // type-0 ramps: camera rate, grab skip
  };
  // The XC7500S's modes: a 60 Hz and a 30 Hz full frame and a slower large one.
  const std::vector<Mode> xc7500s = {{640, 480, 59.94, 8}, {640, 480, 29.97, 8}, {1024, 768, 15, 8}};
  // The rates of type 13 match within one hertz, the edge included: 121 Hz passes for 120, while
  // 121.5 and 118.9375 Hz (1.0625 below) give "Unknown". For type 8 in scan, the full 60 Hz mode
  // needs a ramp near its rate with no skip, and the 7 Hz choice needs the 29.97 Hz ramp with a
  // skip of 3: one frame in four, 29.97 / 4 = 7.49. In phase the ramps change nothing.
  const Case cases[] = {
      {"type 13 in phase", 13, {{640, 480, 120, 8}, {640, 480, 238, 8}}, false,
       {{0x011, "640x480 120 Hz"}, {0x111, "640x480 238 Hz"}, {0x121, "320x240 238 Hz"}}},
      {"type 13 in scan", 13, {{640, 480, 60, 8}}, true, {{0x011, "640x480 60 Hz"}}},
      {"type 13 within a hertz of its rates", 13, {{640, 480, 119.3, 8}, {640, 480, 238.9, 8}}, false,
       {{0x011, "640x480 119 Hz"}, {0x111, "640x480 239 Hz"}, {0x121, "320x240 239 Hz"}}},
      {"type 13 a hertz and a half off", 13, {{640, 480, 121.5, 8}}, false, {{0x11, "Unknown"}}},
      {"type 13 a hertz off, on the edge", 13, {{640, 480, 121, 8}}, false, {{0x011, "640x480 121 Hz"}}},
      {"type 13 just past a hertz below", 13, {{640, 480, 118.9375, 8}}, false, {{0x11, "Unknown"}}},
      {"type 8 in scan without ramps", 8, xc7500s, true,
       {{0x121, "320x240 30 Hz"}, {0x111, "640x480 30 Hz"}, {0x112, "640x480 15 Hz"}}},
      {"type 8 in scan with both ramps", 8, xc7500s, true,
       {{0x121, "320x240 30 Hz"},
        {0x011, "640x480 60 Hz"},
        {0x221, "512x384 15 Hz"},
        {0x111, "640x480 30 Hz"},
        {0x112, "640x480 15 Hz"},
        {0x114, "640x480 7 Hz"}},
       {{59.82f, 0}, {29.97f, 3}}},
      {"type 8 in scan, a ramp of another skip", 8, xc7500s, true,
       {{0x121, "320x240 30 Hz"}, {0x111, "640x480 30 Hz"}, {0x112, "640x480 15 Hz"}},
       {{59.82f, 2}}},
      {"type 8 in phase, ramps aside", 8, xc7500s, false,
       {{0x011, "640x480 60 Hz"}, {0x221, "512x384 15 Hz"}, {0x111, "640x480 30 Hz"}},
       {{59.82f, 0}, {29.97f, 3}}},
      {"type 6 at 100 Hz only", 6, {{640, 480, 100, 8}}, false, {{0x11, "Unknown"}}},
      {"type 6 at 60 Hz in scan", 6, {{640, 480, 60, 8}}, true, {{0x011, "640x480 60 Hz"}, {0x013, "640x480 20 Hz"}}},
      {"type 19, one 10-bit mode", 19, {{640, 480, 110, 10}}, false,
       {{0x011, "640x480 110 Hz High"}, {0x021, "320x240 110 Hz High"}}},
      {"type 28, both depths at 210 Hz", 28, {{640, 480, 210, 8}, {640, 480, 210, 10}}, false,
       {{0x011, "640x480 210 Hz Normal"},
        {0x021, "320x240 210 Hz Normal"},
        {0x111, "640x480 210 Hz High"},
        {0x121, "320x240 210 Hz High"}}},
      {"type 23, one depth at 198 Hz", 23, {{640, 480, 198, 8}}, false,
       {{0x011, "640x480 200 Hz"}, {0x021, "320x240 200 Hz"}, {0x041, "160x120 200 Hz"}}},
      {"type 15", 15, {{1000, 1000, 48, 8}}, false,
       {{0x011, "1000x1000 48 Hz"}, {0x021, "500x500 48 Hz"}, {0x041, "250x250 48 Hz"}}},
      {"type 30 with three modes", 30, {{1000, 1000, 30, 8}, {500, 500, 60, 8}, {250, 250, 90, 8}}, false,
       {{0x111, "500x500 60 Hz"}, {0x011, "1000x1000 30 Hz"}, {0x021, "500x500 30 Hz"}, {0x211, "250x250 90 Hz"}}},
      {"type 9 with two modes", 9, {{512, 512, 15, 8}, {1024, 1024, 4, 8}}, false,
       {{0x11, "512x512 Normal"}, {0x111, "1024x1024 Normal"}}},
      {"type 5", 5, {{512, 480, 30, 8}}, false, {{0x21, "256x240"}, {0x11, "512x480"}}},
      // The XC77CE alone, and the XC7500 away from 59.82 Hz, in scan with the slow ramp.
      {"type 1 in scan", 1, {{768, 576, 25, 8}}, true,
       {{0x021, "384x288 25 Hz"}, {0x011, "768x576 25 Hz"}, {0x014, "768x576 6 Hz"}}, {{25, 3}}},
      {"type 1 in phase", 1, {{768, 576, 25, 8}}, false, {{0x021, "384x288 25 Hz"}, {0x011, "768x576 25 Hz"}},
       {{25, 3}}},
      {"type 7 at 30 Hz in scan", 7, {{640, 480, 29.97, 8}}, true,
       {{0x021, "320x240 30 Hz"},
        {0x041, "160x120 30 Hz"},
        {0x011, "640x480 30 Hz"},
        {0x012, "640x480 15 Hz"},
        {0x014, "640x480 7 Hz"}},
       {{29.97f, 3}}},
      {"type 2", 2, {{500, 582, 25, 8}}, false, {{0x011, "500x582 25 Hz"}, {0x021, "250x291 25 Hz"}}},
      {"type 4", 4, {{640, 480, 30, 8}}, false,
       {{0x24, "320x240 U4"}, {0x44, "160x120 U4"}, {0x14, "640x480 U4"}, {0x25, "320x240 U5"}, {0x45, "160x120 U5"},
        {0x15, "640x480 U5"}, {0x26, "320x240 U6"}, {0x46, "160x120 U6"}, {0x16, "640x480 U6"}}},
      {"type 9 with five modes", 9, {{512, 512, 15, 8}, {1024, 1024, 4, 8}, {2048, 2048, 1, 8}, {512, 512, 30, 8},
                                     {512, 2048, 8, 8}}, false,
       {{0x11, "512x512 Normal"}, {0x111, "1024x1024 Normal"}, {0x211, "2048x2048 Normal"}, {0x311, "512x512 Zoom"},
        {0x411, "512x2048 Zoom"}}},
      {"type 10", 10, {{640, 480, 30, 8}}, false, {{0x11, "Unknown"}}},
      {"type 14", 14, {{480, 160, 60, 8}}, false, {{0x11, "480x160 60 Hz"}}},
      {"type 16", 16, {{320, 256, 60, 8}}, false, {{0x011, "320x256 60 Hz"}, {0x021, "160x128 60 Hz"}}},
      {"type 20, 50 and a hertz below 75 Hz but not 60", 20,
       {{1000, 1000, 50, 8}, {1000, 1000, 60, 8}, {1000, 1000, 74, 8}}, false,
       {{0x011, "1000x1000 50 Hz"}, {0x211, "1000x1000 74 Hz"}}},
      {"type 27", 27, {{2048, 2048, 15, 8}}, false,
       {{0x011, "2048x2048 15 Hz"}, {0x021, "1024x1024 15 Hz"}, {0x041, "512x512 15 Hz"}}},
      {"type 25 with a second mode", 25, {{640, 480, 70, 8}, {320, 240, 140, 8}}, false,
       {{0x011, "640x480 70 Hz"}, {0x021, "320x240 70 Hz"}, {0x041, "160x120 70 Hz"}, {0x111, "320x240 140 Hz"}}},
      {"type 29 with a second mode", 29, {{1600, 1200, 20, 8}, {800, 600, 40, 8}}, false,
       {{0x011, "1600x1200 20 Hz"}, {0x111, "800x600 40 Hz"}}},
      {"type 32 a hertz above 1000 Hz, and two", 32, {{1280, 1024, 1001, 8}, {1280, 1024, 1002, 8}}, false,
       {{0x011, "1280x1024 1001 Hz"}, {0x021, "640x512 1001 Hz"}}},
      {"type 17", 17, {{640, 480, 60, 8}}, false, {{0x011, "640x480 60 Hz"}}},
      {"type 23 at 395 and 540 Hz", 23, {{640, 480, 395, 8}, {640, 480, 540, 8}}, false,
       {{0x011, "320x240 400 Hz"}, {0x021, "160x120 400 Hz"}, {0x111, "640x480 540 Hz"}}},
      {"type 28 at 380, 75 and 515 Hz", 28, {{640, 480, 380, 8}, {640, 480, 75, 8}, {640, 480, 515, 8}}, false,
       {{0x011, "320x240 380 Hz"}, {0x021, "160x120 380 Hz"}, {0x111, "640x480 75 Hz"}, {0x121, "320x240 75 Hz"},
        {0x211, "640x160 515 Hz"}}},
      {"type 19 at 209 Hz", 19, {{640, 480, 209, 8}}, false, {{0x011, "640x480 209 Hz"}}},
      {"type 6 at 120 Hz", 6, {{640, 480, 120, 8}}, false, {{0x011, "640x480 120 Hz"}, {0x021, "320x240 120 Hz"}}},
      {"type 6 at 221.6 Hz", 6, {{640, 480, 221.6, 8}}, false, {{0x011, "640x480 222 Hz"}}},
      {"type 0", 0, {{640, 480, 30, 8}}, false, {{0x11, "Unknown"}}},
      {"type 40", 40, {{640, 480, 30, 8}}, false, {{0x11, "Unknown"}}},
  };
  for (const Case& c : cases) {
    CameraRig r(c.type, c.modes, c.scan);
    // The record only points at this vector, so it is sized once and not grown afterwards. Just
    // the rate and the skip are filled in below; the rest keeps its initial value.
    std::vector<rampInfo> table(c.ramps.size());
    for (size_t k = 0; k < table.size(); ++k)
      table[k].hdr.cameraRate = c.ramps[k].first, table[k].hdr.grabSkip = c.ramps[k].second;
    r.si.rampTable = table.empty() ? nullptr : table.data();
    r.si.rampCount = int32_t(table.size());
    EXPECT_EQ(r.choices(), c.want) << c.name;
    // With no saved label the first choice is selected, and it need not be the largest frame: type
    // 8 in scan starts with 320x240.
    EXPECT_EQ(r.camera->selectionIndex(), 0) << c.name;
  }
  CameraRig none(13, {{640, 480, 120, 8}});
  // The grabber is taken away only after the constructor has built the acquisition list. The
  // camera list then has one entry, "None" with key 0, without the spaces that the acquisition
  // list puts around its own.
  none.si.frameGrabberType = 0;
  EXPECT_EQ(none.choices(), (Choices{{0, "None"}}));
}

// A key depends on the slot a mode happens to occupy, so the saved choice is the label text. The
// steps below move the mode to another slot, remove it, and then take the whole list away.
TEST(CameraMode, TheChoiceIsKeptByItsLabel) {
  CameraRig r(13, {{640, 480, 120, 8}, {640, 480, 238, 8}});
  r.choices();
  r.camera->selectionKey(0x121);
  r.app->saveCameraMode();
  ASSERT_NE(r.app->cameraState().savedCameraMode(), nullptr);
  EXPECT_STREQ(r.app->cameraState().savedCameraMode()->str(), "320x240 238 Hz");
  // The same size and rate in another input mode: still chosen, by label.
  r.si.modeRates[0] = 238, r.si.modeRates[1] = 120;
  r.choices();
  EXPECT_STREQ(r.camera->selectionLabel(), "320x240 238 Hz");
  // 238 Hz now sits in slot 0, so the same label has key 0x021 where it had 0x121 before.
  EXPECT_EQ(r.camera->selectionKey(), 0x021);
  // Gone from the list: the first choice, and the label stays saved.
  r.si.modeRates[0] = 250;
  r.choices();
  EXPECT_EQ(r.camera->selectionIndex(), 0);
  EXPECT_STREQ(r.app->cameraState().savedCameraMode()->str(), "320x240 238 Hz");
  // "None" is never saved.
  r.si.frameGrabberType = 0;
  r.choices();
  r.app->saveCameraMode();
  EXPECT_STREQ(r.app->cameraState().savedCameraMode()->str(), "320x240 238 Hz");
}

// The custom camera's half-size flag, the flag its calibration gives after "custom" (the
// interlace flag on boards 1, 7, 8 and 9, the field control on boards 3 and 6), halves the
// frame the grabber takes; another board's flags count for nothing.
TEST(CameraMode, TheCustomCamerasHalfSizeFlagHalvesTheFrame) {
  struct Case {
    int board;
    uint8_t interlace, field;
    int32_t key;
    const char* label;
  } cases[] = {
      {1, 1, 0, 0x021, "320x240 30 Hz"}, {7, 1, 1, 0x021, "320x240 30 Hz"}, {8, 1, 0, 0x021, "320x240 30 Hz"},
      {9, 0, 1, 0x011, "640x480 30 Hz"}, {3, 1, 0, 0x011, "640x480 30 Hz"}, {6, 0, 1, 0x021, "320x240 30 Hz"},
      {3, 0, 1, 0x021, "320x240 30 Hz"}, {5, 1, 1, 0x011, "640x480 30 Hz"},
  };
  // The flag that counts depends on the board: board 9 with only the field control set stays at
  // full size, as does board 3 with only the interlace flag, and board 5 stays so with both set.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.board << " " << int(c.interlace) << " " << int(c.field));
    CameraRig r(kCameraCustom, {{640, 480, 30, 8}});
    r.si.board_type = c.board;
    r.si.cameraCustom[kCamInterlaceFlag] = c.interlace;
    r.si.cameraCustom[kCamFieldCtrl] = c.field;
    EXPECT_EQ(r.choices(), (Choices{{c.key, c.label}}));
    userAbortFlag = 0;
    r.app->setCameraMode();
    // The undersample in the record follows the key's middle digit: 0x021 gives 2 and 0x011 gives
    // 1.
    EXPECT_EQ(r.si.acqSubsample, c.key == 0x021 ? 2 : 1);
    // Applying a mode can leave this process-wide flag set, as the switch fails here without an
    // acquisition device; it is cleared for the next row.
    userAbortFlag = 0;
  }
}

// The chosen key goes into the grabber's record: pixel undersample, frames skipped and input mode.
// A choice the grabber already runs sends only a new exposure and switches nothing.
TEST(CameraMode, TheChosenModeReachesTheFrameGrabber) {
  CameraRig r(13, {{640, 480, 120, 8}, {640, 480, 238, 8}});
  SelPC* shutter = SelPC::withEntries("P_SHUTTER_SPEED", "Shutter Speed:", {{2, "1/250"}, {3, "1/500"}});
  r.app->addParam(shutter);
  shutter->selectionKey(2);
  r.choices();
  // Slot 1, undersample 2, every frame: the record should show 1, 2 and a skip of 0, because the
  // skip is the low digit less one.
  r.camera->selectionKey(0x121);
  userAbortFlag = 0;
  r.app->setCameraMode();
  EXPECT_EQ(r.si.acqSubsample, 2);
  EXPECT_EQ(r.si.grab_skip, 0);
  EXPECT_EQ(r.si.acqModeSlot, 1);
  EXPECT_EQ(r.si.shutterSel, 2);
  // No acquisition device here: the switch fails, is reported and stops what follows; the
  // record keeps the new mode.
  EXPECT_EQ(userAbortFlag, 1);

  // The failing switch serves as a detector: with the flag cleared, a second attempt to switch the
  // grabber would set it again, so a 0 below means that none was made.
  userAbortFlag = 0;
  shutter->selectionKey(3);
  r.app->setCameraMode();
  EXPECT_EQ(r.si.shutterSel, 3) << "only the exposure is sent";
  EXPECT_EQ(userAbortFlag, 0) << "the grabber is not switched again";
  // Here not even the exposure differs from what the grabber has, and the flag still stays clear.
  r.app->setCameraMode();
  EXPECT_EQ(userAbortFlag, 0);

  // A skipped-frame key: undersample 1, three frames skipped.
  CameraRig skip(6, {{640, 480, 60, 8}}, true);
  skip.choices();
  skip.camera->selectionKey(0x013);
  skip.app->setCameraMode();
  EXPECT_EQ(skip.si.acqSubsample, 1);
  // One frame in three is taken, 60 / 3 = 20 Hz, so two are skipped between grabs.
  EXPECT_EQ(skip.si.grab_skip, 2);
  EXPECT_EQ(skip.si.acqModeSlot, 0);

  // The live view follows the acquisition's mode slot (bit 0) and undersample (bit 1) only where
  // the record's follow flags say so.
  for (int follow : {0, 1, 2, 3}) {
    SCOPED_TRACE(follow);
    CameraRig live(13, {{640, 480, 120, 8}, {640, 480, 238, 8}});
    live.si.liveFollow = int8_t(follow);
    // The live view starts at slot 0 and undersample 1, both different from the chosen 0x121, so a
    // followed value can be told from an untouched one. With the flags at 2, for example, the slot
    // stays 0 and the undersample becomes 2.
    live.si.liveModeSlot = 0;
    live.si.liveSubsample = 1;
    live.choices();
    live.camera->selectionKey(0x121);
    live.app->setCameraMode();
    EXPECT_EQ(live.si.liveModeSlot, follow & 1 ? 1 : 0);
    EXPECT_EQ(live.si.liveSubsample, follow & 2 ? 2 : 1);
    userAbortFlag = 0;
  }

  // The large-format camera's zoom modes keep the live view on its normal mode.
  CameraRig zoom(9, {{512, 512, 30, 8}, {1024, 1024, 30, 8}, {2048, 2048, 30, 8}});
  // Starts away from the expected slot 1. The follow flags are zero here, so the change of the
  // live slot does not come from them.
  zoom.si.liveModeSlot = 0;
  zoom.choices();
  zoom.camera->selectionKey(0x211);
  zoom.app->setCameraMode();
  EXPECT_EQ(zoom.si.acqModeSlot, 2);
  EXPECT_EQ(zoom.si.liveModeSlot, 1);

  // Without a grabber or a camera type nothing is touched.
  CameraRig none(0, {{640, 480, 120, 8}});
  none.choices();
  userAbortFlag = 0;
  none.app->setCameraMode();
  // The list of camera type 0 holds "Unknown" with key 0x11, which would give an undersample of 1
  // if it were applied; the 0 shows that the record was left alone.
  EXPECT_EQ(none.si.acqSubsample, 0);
  EXPECT_EQ(userAbortFlag, 0);
  userAbortFlag = 0;
}

// A user's change applies the mode and remembers its label for later rebuilds.
TEST(CameraMode, AChangeAppliesAndRemembersTheMode) {
  CameraRig r(13, {{640, 480, 120, 8}, {640, 480, 238, 8}});
  r.choices();
  // Saves the first choice, "640x480 120 Hz", so that the label checked after the change must have
  // been stored by the change itself.
  r.app->saveCameraMode();
  r.camera->selectionKey(0x111);
  r.app->changeCameraMode();
  EXPECT_EQ(r.si.acqModeSlot, 1);
  EXPECT_EQ(r.si.acqSubsample, 1);
  ASSERT_NE(r.app->cameraState().savedCameraMode(), nullptr);
  EXPECT_STREQ(r.app->cameraState().savedCameraMode()->str(), "640x480 238 Hz");
  // The change handler reaches it through the cell.
  r.camera->selectionKey(0x121);
  // Goes by the selector's name, as a cell's change handler does, so the method has to stay
  // registered under exactly this name.
  r.app->perform(rt::sel<"changeCameraMode">);
  EXPECT_EQ(r.si.acqSubsample, 2);
  EXPECT_STREQ(r.app->cameraState().savedCameraMode()->str(), "320x240 238 Hz");
  userAbortFlag = 0;
}

}  // namespace

}  // namespace app_acquire_mode_test
