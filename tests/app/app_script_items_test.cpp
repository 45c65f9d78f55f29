// A script reads and sets the items of a built application the way a user names them: label
// paths to ids, numbers in units, selections, states and texts, read-only results, and buttons,
// each run through the interpreter with the program's own application interface.
#include <gtest/gtest.h>


#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script/app_script_interface.h"
#include "app_build.h"
#include "script_run.h"
#include "model/startup/abort_check.h"
#include "results/unit_converters/units.h"
#include "script/session.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/params/bool_pc.h"
#include "core/fs/replacing_file.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"

// A button's client that saves to the file its text cell names, through the program's saver.
class SavingClient : public rt::Object {
  TS_OBJECT(SavingClient)
 public:
  StrPC* name = nullptr;
  SavingClient* save() {
    ReplacingFile out;
    if (out.open(name->string()) != 0) {
      userAbortFlag = 1;
      return this;
    }
    std::fputs("saved\n", out.file());
    if (out.commit() != 0) userAbortFlag = 1;
    return this;
  }
};
TS_CLASS(SavingClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("save", save));

// A dependent whose handling of a change fails, as an item's own change handler may: it raises the
// abort flag the way a failed operation does.
class FailingChange : public rt::Object {
  TS_OBJECT(FailingChange)
 public:
  int changes = 0;
  void updateBecause(rt::Object*, rt::Sel) override {
    ++changes;
    userAbortFlag = 1;
  }
};
TS_CLASS(FailingChange, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

struct Line {
  const char* statement;
  std::string printed;  // what the statement prints; "200: <message>" for a failure
};

// Runs the statements as one script in the application's session, each failure reported and
// the next statement run, and answers the printed lines.
std::vector<std::string> run(App* app, const std::vector<Line>& lines) {
  std::string text;
  int n = 10;
  for (const Line& l : lines) text += std::to_string(n++ * 10) + " " + l.statement + "\n";
  const std::string all = run_script_lines(app, text);
  std::vector<std::string> printed;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    printed.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return printed;
}

void expectPrinted(App* app, const std::vector<Line>& lines) {
  const std::vector<std::string> printed = run(app, lines);
  std::vector<std::string> expected;
  for (const Line& l : lines)
    if (!l.printed.empty())
      expected.push_back(l.printed.rfind("200: ", 0) == 0 ? "200:\n" + l.printed.substr(5) : l.printed);
  // A message may end in a line break of its own: compare the joined text.
  std::string got, want;
  for (const std::string& p : printed) got += p + "\n";
  for (const std::string& e : expected) want += e + "\n";
  EXPECT_EQ(got, want);
}

class ScriptItems : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build("VexorApp");
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    app_->free();
    userAbortFlag = 0;
  }
  Options options_;
  App* app_ = nullptr;
};

TEST_F(ScriptItems, LabelPathsNameTheItemTheUserSees) {
  const int32_t wave = script_id_of(app_->lookupCell("APP/P_INTF/P_WAVE_IN"));
  const int32_t pv = script_id_of(app_->lookupCell("APP/D_IY_MAT/D_PV_ATTR/D_PV"));
  const std::string p = std::to_string(pv);
  expectPrinted(app_, {
      {"print getid(\"Controls/Interferometer/Wavelength-In\")", std::to_string(wave)},
      // Case, blanks and colons do not matter; empty elements vanish; the application's own
      // label may lead.
      {"print getid(\"//controls//INTERFEROMETER/wave length-in: /\")", std::to_string(wave)},
      {"print getid(\"Microscope Application/Controls/Interferometer/Wavelength-In\")", std::to_string(wave)},
      // A label holding a slash is matched by the element without it.
      {"print getid(\"Results/Intensity Map/Results/PeakValley/Results/PV\")", p},
      {"x = getid(\"\")", "200:  Invalid path "},
      {"x = getid(\"///\")", "200:  Invalid path "},
      // The listing of a failed path goes as deep as the search came.
      {"x = getid(\"Microscope Application/Results/Nothing Here\")",
       "200:  Cannot find item addressed by this path: \n     Microscope Application \n     / Results \n     // Nothing Here "},
      {"x = getid(\"Nothing Here/Results\")", "200:  Cannot find item addressed by this path: \n     Nothing Here "},
  });
  // After a numeric result's label, one more word names one of its managers.
  auto* pvCell = static_cast<NumDC*>(app_->lookupCell("APP/D_IY_MAT/D_PV_ATTR/D_PV"));
  ASSERT_NE(pvCell, nullptr);
  const std::string at = "print getid(\"Results/Intensity Map/Results/PeakValley/Results/PV/";
  const std::string limits = std::to_string(script_id_of(pvCell->limitsMgr()));
  ASSERT_NE(pvCell->qDasRsltDataMgr(), nullptr);
  ASSERT_NE(pvCell->mappingMgr(), nullptr);
  const std::string qdas = std::to_string(script_id_of(pvCell->qDasRsltDataMgr()));
  const std::string adjust = std::to_string(script_id_of(pvCell->mappingMgr()));
  expectPrinted(app_, {{(at + "Limits\")").c_str(), limits},
                       {(at + "Q-DAS\")").c_str(), qdas},
                       {(at + "Adjustment\")").c_str(), adjust}});
  // An over-long path is refused rather than cut to another path.
  expectPrinted(app_, {{"dim a$[60], p$[700]", ""},
                       {"a$ = \"Results/Intensity Map/Results/PeakValley/Results/PV/\"", ""},
                       {"p$ = a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$", ""},
                       {"x = getid(p$)", "200:  Item path is longer than 511 characters "}});
}

TEST_F(ScriptItems, NumbersInUnitsEqualTheSIFactors) {
  auto* wave = static_cast<NumPC*>(app_->lookupCell("APP/P_INTF/P_WAVE_IN"));
  const std::string unit = Units::nameSTR(wave->internalUnits());
  expectPrinted(app_, {
      {"w = getid(\"Controls/Interferometer/Wavelength-In\")", ""},
      {"setnum(w, 632.8, \"nm\")", ""},
      {"print abs(getval(w, \"UM\") - 0.6328) < 1e-12", "1"},
      {"print abs(getval(w, \"Micrometers\") - 0.6328) < 1e-12", "1"},
      {"print abs(getnum(w, \"mm\") - 6.328e-4) < 1e-15", "1"},
      {"setnum(w, 0.5, \"um\")", ""},
      {"print abs(getval(w, \"nm\") - 500) < 1e-9", "1"},
      {"x = getval(w, \"\")", "200:  Missing unit specification; internal unit is " + unit + " "},
      {"x = getval(w, \"furlongs per hour\")", "200:  Unknown unit specification 'furlongs per hour' "},
      {"x = getval(w, \"deg\")", "200:  Incompatible unit specification 'deg'; internal unit is " + unit + " "},
      {"setnum(w, 1, \"\")", "200:  Missing unit specification; internal unit is " + unit + " "},
      {"x = getval(987654, \"nm\")", "200:  Invalid item id "},
  });
  // SI: 0.5 µm is 5e-7 m whatever the internal unit.
  EXPECT_NEAR(wave->numberInUnits(Units::lookupUnitAbbrev("m")), 5e-7, 1e-18);
}

TEST_F(ScriptItems, SelectionsStatesTextsAndResults) {
  auto* orientation = static_cast<SelPC*>(app_->lookupCell("APP/P_PHASE/P_FRINGE_ORIENTATION"));
  const int32_t n = orientation->nSelections();
  ASSERT_GE(n, 2);
  orientation->selectionIndex(1);
  const std::string second = orientation->selectionSTR();
  expectPrinted(app_, {
      {"s = getid(\"Controls/Phase Processing/Fringe Orientation\")", ""},
      {"print getval(s, \"\")", "2"},
      {"print getval$(s)", second},
      {"setnum(s, 1, \"\")", ""},
      {"print getval(s, \"\")", "1"},
      {"setnum(s, 0, \"\")", "200:  Invalid selection index "},
      {("setnum(s, " + std::to_string(n + 1) + ", \"\")").c_str(), "200:  Invalid selection index "},
      {"print getval(s, \"\")", "1"},
      // Entries count from 1 and the integer part of the number names one.
      {"setnum(s, 0.9, \"\")", "200:  Invalid selection index "},
      {("setnum(s, " + std::to_string(n) + ".9, \"\")").c_str(), ""},
      {"print getval(s, \"\")", std::to_string(n)},
      {"setnum(s, 1.9, \"\")", ""},
      {"b = getid(\"Controls/Acquisition/AGC\")", ""},
      {"setnum(b, 5, \"\")", ""},
      {"print getval(b, \"\"); getstr$(b)", "1Yes"},
      {"setnum(b, 0, \"\")", ""},
      {"print getval$(b)", "No"},
      {"t = getid(\"Controls/Acquisition/Wavelength Select\")", ""},
      // Control characters are dropped before the item parses the text.
      {"setstr(t, \"ab\" & chr$(9) & \"c\")", ""},
      {"print getval$(t)", "abc"},
      {"x = getval(t, \"\")", "200:  Invalid item type "},
      // A read-only result is refused; the result keeps no value.
      {"r = getid(\"Results/Intensity Map/Results/PeakValley/Results/PV\")", ""},
      {"setnum(r, 1, \"nm\")", "200:  Item is read-only "},
      {"x = getval(r, \"nm\")", "200:  Item value is invalid "},
      {"x$ = getval$(r)", "200:  Invalid item type "},
      {"a = getid(\"Buttons/Analyze\")", ""},
      {"x = getval(a, \"\")", "200:  Invalid item type "},
      {"setstr(a, \"x\")", "200:  Invalid item type "},
  });
  EXPECT_EQ(orientation->selectionIndex(), 0);
  EXPECT_EQ(userAbortFlag, 0);
}

// A read-only item is set by a script only when its ident marks it as one scripts keep: by the
// prefix for stitching, within-field and (numbers only) radius-of-curvature items, anywhere for
// custom ones.
TEST_F(ScriptItems, ReadOnlyItemsThatScriptsMaySet) {
  auto* wave = static_cast<NumPC*>(app_->lookupCell("APP/P_INTF/P_WAVE_IN"));
  const std::vector<std::string> id = run(app_, {{"print getid(\"Controls/Acquisition/Wavelength Select\")", ""}});
  ASSERT_FALSE(id.empty());
  auto* text = static_cast<StrPC*>(script_object_of(std::stoi(id[0]), StrPC::staticClass()));
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(text, nullptr);
  wave->readOnly(1);
  text->readOnly(1);
  const std::string refused = "200:  Item is read-only ";
  struct Case {
    const char* ident;
    bool number, words;
  } cases[] = {{"A_STITCH_X", true, true},           {"A_WITHIN_FIELD_PATTERN_X", true, true},
               {"A_RAD_CRV_X", true, false},         {"P_CUSTOM_X", true, true},
               {"X_A_STITCH", false, false},         {"A_STITC", false, false},
               {"A_RAD_CR", false, false},           {"P_CUSTOM", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    wave->identSTR(c.ident);
    text->identSTR(c.ident);
    expectPrinted(app_, {{"w = getid(\"Controls/Interferometer/Wavelength-In\")", ""},
                         {"t = getid(\"Controls/Acquisition/Wavelength Select\")", ""},
                         {"setnum(w, 600, \"nm\")", c.number ? "" : refused},
                         {"setstr(t, \"xy\")", c.words ? "" : refused}});
  }
}

// A text item holding marked wide text reads as the code page's text, through a conversion of
// 260 bytes: at most 259 of them.
TEST_F(ScriptItems, WideTextReadsInTheCodePage) {
  auto* t = static_cast<StrPC*>(app_->valueCellWithIdent("P_WAVELEN_SELECT"));
  ASSERT_NE(t, nullptr);
  t->maxLen(1000);
  // The mark, then U+00E9 and the zero unit that ends a wide text.
  ASSERT_NE(t->string(std::string("\xFF\xFE\xE9\0\0\0", 6).c_str()), nullptr);
  expectPrinted(app_, {{"t = getid(\"Controls/Acquisition/Wavelength Select\")", ""},
                       {"print getval$(t)", "\xE9"},
                       {"print len(getstr$(t))", "1"}});
  // 300 characters the code page lacks ("?" each): cut to 259.
  ASSERT_NE(t->string(("\xFF\xFE" + std::string(600, 'A') + std::string(2, '\0')).c_str()), nullptr);
  expectPrinted(app_, {{"t = getid(\"Controls/Acquisition/Wavelength Select\")", ""},
                       {"print getval$(t)", std::string(259, '?')}});
  // A narrow text of more than 259 bytes is not cut there.
  ASSERT_NE(t->string(std::string(600, 'A').c_str()), nullptr);
  expectPrinted(app_, {{"t = getid(\"Controls/Acquisition/Wavelength Select\")", ""},
                       {"print len(getval$(t))", "600"}});
}

// A value set whose change handling fails leaves the script running: setnum and setstr end with the
// abort flag cleared, so the next statements run and the flag is down when the script ends.
TEST_F(ScriptItems, ASetWhoseChangeFailsLetsTheScriptGoOn) {
  auto* wave = static_cast<NumPC*>(app_->lookupCell("APP/P_INTF/P_WAVE_IN"));
  ASSERT_NE(wave, nullptr);
  const std::vector<std::string> id = run(app_, {{"print getid(\"Controls/Acquisition/Wavelength Select\")", ""}});
  ASSERT_FALSE(id.empty());
  auto* text = static_cast<StrPC*>(script_object_of(std::stoi(id[0]), StrPC::staticClass()));
  ASSERT_NE(text, nullptr);
  auto* failing = rt::make<FailingChange>();
  wave->addDependent(failing);
  text->addDependent(failing);
  // The interpreter asks the program's abort check between statements, as the program's own
  // scripts do: a flag left up would end the script at the print.
  EXPECT_EQ(run_script_lines(app_,
                             "10 w = getid(\"Controls/Interferometer/Wavelength-In\")\n"
                             "20 t = getid(\"Controls/Acquisition/Wavelength Select\")\n"
                             "30 setnum(w, 600, \"nm\")\n"
                             "40 print 1\n"
                             "50 setstr(t, \"xy\")\n"
                             "60 print 2\n",
                             &checkAbort),
            "1\n2\n");
  EXPECT_EQ(failing->changes, 2) << "each set reached the failing handler";
  EXPECT_EQ(userAbortFlag, 0);
  wave->removeDependent(failing);
  text->removeDependent(failing);
  failing->free();
}

// A script of a restricted session that names a file with setstr and presses a saving button:
// the button saves below the session's directories only, as the file built-ins' files.
TEST_F(ScriptItems, ASavingButtonPressedInARestrictedSessionKeepsToItsDirectories) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "data").c_str(), 0700), 0);
  auto* t = static_cast<StrPC*>(app_->valueCellWithIdent("P_WAVELEN_SELECT"));
  ASSERT_NE(t, nullptr);
  t->maxLen(500);
  auto* client = rt::make<SavingClient>();
  client->name = t;
  ActPC* button = new_button("B_TEST_SAVE", "Test Save", client, rt::sel<"save">);
  const std::string id = std::to_string(script_id_of(button));
  const std::string inside = dir / "data/inside.txt", outside = dir / "outside.txt";
  TempDir::write(dir / "data/press.scr",
                 "10 on error goto 100\n"
                 "20 t = getid(\"Controls/Acquisition/Wavelength Select\")\n"
                 "30 setstr(t, \"" + inside + "\")\n"
                 "40 clickon(" + id + ")\n"
                 "50 print \"inside done\"\n"
                 "60 setstr(t, \"" + outside + "\")\n"
                 "70 clickon(" + id + ")\n"
                 "80 print \"outside done\"\n"
                 "90 end\n"
                 "100 print \"refused\"\n");
  bi_host host{};
  host.app_call = &app_script_call;
  bi_set_host(&host);
  char output[512] = "";
  bi_value result{};
  (void)bi_run_restricted_session(app_, (dir / "data/press.scr").c_str(), 0, (dir / "data").c_str(), output, &result);
  bi_set_host(nullptr);
  EXPECT_EQ(TempDir::read(inside), "saved\n") << output;
  EXPECT_NE(access(outside.c_str(), F_OK), 0) << "written outside the session's directory";
  const std::string said = output;
  EXPECT_NE(said.find("inside done"), std::string::npos) << said;
  EXPECT_EQ(said.find("outside done"), std::string::npos) << said;
  EXPECT_NE(said.find("refused"), std::string::npos) << said;
  // Outside a restricted session the same press saves where it is told.
  userAbortFlag = 0;
  t->string(outside.c_str());
  button->actuate();
  EXPECT_EQ(TempDir::read(outside), "saved\n");
  button->free();
  client->free();
}

TEST_F(ScriptItems, AButtonWhoseActionFailsAnswersTheApplicationsMessage) {
  const std::vector<std::string> printed =
      run(app_, {{"a = getid(\"Buttons/Analyze\")", ""}, {"clickon(a)", ""}, {"clickon(getid(\"Controls/Acquisition/AGC\"))", ""}});
  ASSERT_EQ(printed.size(), 4u);
  // With no data to analyse the button fails, and the script hears the application's reason.
  EXPECT_EQ(printed[1], app_->errorMessageSTR());
  EXPECT_NE(printed[1], "");
  EXPECT_EQ(printed[3], " Invalid item type ");
  EXPECT_EQ(userAbortFlag, 0);
}

}  // namespace
