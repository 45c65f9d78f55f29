// The files written beside a measurement: the diagnostic copies of phase maps (the rolling names
// of the converted maps with the attributes of the acquisition, the debug file's name prompt),
// the system error data handed to the save dialog, and the system calibration file rewritten
// after its question.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <sys/stat.h>

#include "app/engine/app2.h"
#include "app_fixture.h"
#include "app/data_prompts.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "hardware/interf_hw.h"
#include "model/startup/error_text.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/str_pc.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"

namespace {

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

struct Map {
  Map() {
    dm.window = {0, 0, 8, 4};
    EXPECT_EQ(dm_alloc_data(&dm), 0);
    for (int i = 0; i < 32; ++i) dm.matrix[i] = 100 * i;
  }
  ~Map() { dm_free_data(&dm); }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  datamat dm{};
};

// What the name prompt was shown and what it answers.
std::string g_caption, g_default, g_answer;
bool g_escape = false;
int g_prompts = 0;
int g_max_chars = 0;
bool answer(const char* caption, const char* dflt, int max_chars, bool, std::string* out) {
  ++g_prompts;
  g_caption = caption, g_default = dflt, g_max_chars = max_chars;
  if (g_escape) return false;
  *out = g_answer;
  return true;
}

// The last time the host was asked to wait, in seconds (to a tenth, cut), or -1.
double last_wait(const RecordingHost& host) {
  for (auto it = host.calls.rbegin(); it != host.calls.rend(); ++it)
    if (it->rfind("wait:", 0) == 0) return std::stod(it->substr(5));
  return -1;
}

}  // namespace

TEST(DebugFiles, ConvertedMapsTakeTheLettersAToZAndRoundAgain) {
  InTempDir here;
  RecordingHost host;  // the box's reading time is not waited
  App2* app = rt::make<App2>();
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  ap->valid = 1;
  ap->wavelen_sel[0] = 2;
  ap->wavelength_in[2] = 6.5e-7f;
  ap->intf_scale_factor = 0.5;
  ap->lateral_res = 1.25e-5;
  ap->phase_res_index = 2;
  Map map;
  for (int i = 0; i < 27; ++i) {
    map.dm.matrix[0] = i;
    app->perform(rt::sel<"saveCvData::">, rt::Value::record(&map.dm, 0), int32_t('1'));
    const std::string name = std::string(1, char('A' + i % 26)) + "cv1.dat";
    EXPECT_TRUE(exists(name)) << name;
  }
  // Each box stays up a second from when it appeared.
  const double kept = last_wait(host);
  EXPECT_GE(kept, 0.5);
  EXPECT_LE(kept, 1.0);
  // The 27th call wrote Acv1.dat again, over the first.
  dfAttr attr{};
  datamat back{};
  ASSERT_EQ(df_read_data_file("Acv1.dat", nullptr, &attr, nullptr, &back), 0);
  EXPECT_EQ(back.matrix[0], 26);
  EXPECT_EQ(back.matrix[31], 3100);
  EXPECT_EQ(attr.wrapped, 1);
  EXPECT_FLOAT_EQ(attr.wavelength_in, 6.5e-7f);
  EXPECT_FLOAT_EQ(attr.intf_scale_factor, 0.5f);
  EXPECT_FLOAT_EQ(attr.obliquity_factor, 1.0f);
  EXPECT_FLOAT_EQ(attr.lateral_res, 1.25e-5f);
  EXPECT_EQ(attr.phase_res, 2);
  dm_free_data(&back);
  // A map without data is not written; the failure is shown and the caller goes on.
  datamat empty{};
  app->saveCvData(&empty, '3');
  EXPECT_TRUE(host.has("confirm:Error saving converted phase data"));
  EXPECT_FALSE(exists("Bcv3.dat"));
  // An acquisition record not filled is a programming error, reported and nothing written.
  ap->valid = 0;
  {
    RtErrors errors;
    app->saveCvData(&map.dm, '2');
    EXPECT_NE(errors.last().find("masterModel acqParms structure not set"), std::string::npos) << errors.last();
  }
  EXPECT_FALSE(exists("Ccv2.dat"));
  app->free();
}

TEST(DebugFiles, TheDebugNamePromptAndItsAnswers) {
  InTempDir here;
  RecordingHost host;
  const DataPrompts prompts{nullptr, &answer};
  const DataPrompts old = set_data_prompts(&prompts);
  App2* app = rt::make<App2>();
  Map map;
  struct Case {
    const char* name;
    bool valid, escape;
    const char* descr;
    const char* dflt;  // the name offered, "" when no prompt
    const char* typed;
    bool written;
  } cases[] = {
      {"short description", true, false, "phase", "phase.dat", "one.dat", true},
      {"blanks among the first ten", true, false, "raw  wrapped phase", "rawwrapp.dat", "two.dat", true},
      {"exactly ten", true, false, "abcdefghij", "abcdefghij.dat", "ten.dat", true},
      {"eleven", true, false, "abcdefghijk", "abcdefghij.dat", "eleven.dat", true},
      {"escape", true, true, "phase", "phase.dat", "three.dat", false},
      {"no valid data", false, false, "phase", "", "four.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->markDataValid(c.valid);
    g_prompts = 0, g_escape = c.escape, g_answer = c.typed, g_default.clear();
    app->perform(rt::sel<"saveDebugData:descr:">, rt::Value::record(&map.dm, 0), c.descr);
    EXPECT_EQ(g_prompts, *c.dflt ? 1 : 0);
    EXPECT_EQ(g_default, c.dflt);
    if (*c.dflt) {
      EXPECT_EQ(g_caption, std::string(" Enter file name to save ") + c.descr + " data for debugging or Esc to skip ");
      EXPECT_EQ(g_max_chars, 20);
    }
    EXPECT_EQ(exists(c.typed), c.written);
    if (c.written) {
      // A second and a half from when the box appeared.
      const double kept = last_wait(host);
      EXPECT_GT(kept, 1.0);
      EXPECT_LE(kept, 1.5);
    }
  }
  // A map without data is not written: the failure is shown with the writer's error.
  app->markDataValid(1);
  g_escape = false, g_answer = "empty.dat";
  datamat none{};
  app->saveDebugDataDescr(&none, "phase");
  EXPECT_FALSE(exists("empty.dat"));
  EXPECT_TRUE(host.has("confirm: Error saving debug data: \n " + std::string(tb_err_name(ERR_INVALID_PARAM)) + " "));
  set_data_prompts(&old);
  app->free();
}

// ---- the system error data and the system calibration file

namespace {

// A file manager that notes what it is asked and saves nothing.
class NotingFileManager : public rt::Object {
  TS_OBJECT(NotingFileManager)
 public:
  NotingFileManager() = default;
  NotingFileManager(const NotingFileManager&) = delete;
  NotingFileManager* note(const char* what) {
    asked.push_back(what);
    return this;
  }
  NotingFileManager* setup() { return note("setup"); }
  NotingFileManager* confirmOverwrite(int32_t) { return note("confirmOverwrite:"); }
  NotingFileManager* notify(int32_t) { return note("notify:"); }
  NotingFileManager* verbose(int32_t) { return note("verbose:"); }
  int32_t save(int32_t type, rt::Object*, rt::Sel op, rt::Object* name, int32_t dirs) {
    asked.push_back("save " + std::to_string(type) + " " + op.name() + " " +
                    (name ? static_cast<rt::CharString*>(name)->str() : "nil") + " " + std::to_string(dirs));
    return 0;
  }
  // The user cancels the load dialog.
  int32_t load(int32_t type, rt::Object*, rt::Sel op, rt::Object* name, int32_t dirs) {
    asked.push_back("load " + std::to_string(type) + " " + op.name() + " " +
                    (name ? static_cast<rt::CharString*>(name)->str() : "nil") + " " + std::to_string(dirs));
    return 0;
  }
  std::vector<std::string> asked;
};

// What reading a calibration file gave the record.
void release_record(sysInfo* si) {
  syscal_reset(si);
  si_free_text(&si->calFilePath);
  if (si->pifoc) dm_free(si->pifoc);
  gpib_free_dev(si);
  si_free_text(&si->wmComm);
}

bool yes(const char*) { return true; }
bool no(const char*) { return false; }
std::string g_question;
bool yes_noting(const char* q) {
  g_question = q;
  return true;
}

}  // namespace

TS_CLASS(NotingFileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("confirmOverwrite:", confirmOverwrite), TS_OP("notify:", notify), TS_OP("verbose:", verbose),
         TS_OP("save:for:using:dfltName:dirs:", save), TS_OP("load:for:using:dfltName:dirs:", load));

TEST(SysErrData, SavedUnderTheFileNameOrRefusedWithItsReason) {
  AppScope s;
  StrPC* name = StrPC::newCapacity(StrPC::staticClass(), 20);
  name->identSTR("P_SYS_ERR_FILE");
  name->labelSTR("Sys Err File:");
  s.app->addParam(name);
  auto* fm = rt::make<NotingFileManager>();
  s.app->fileManager(fm);
  // No data: nothing to save.
  s.app->perform(rt::sel<"saveSysErrData">);
  EXPECT_EQ(s.app->errorNum(), 794);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_TRUE(fm->asked.empty());
  // Loaded data cannot name themselves: the refusal is the error, and no dialog opens.
  userAbortFlag = 0;
  s.app->markDataValid(1);
  s.app->errorNum(0);
  name->string("@");
  s.app->perform(rt::sel<"saveSysErrData">);
  EXPECT_EQ(s.app->errorNum(), -1);
  EXPECT_NE(std::string(s.app->errorMessageSTR()).find("unless data was measured"), std::string::npos);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_TRUE(fm->asked.empty());
  // A plain name is offered in the save dialog, which asks before it overwrites.
  userAbortFlag = 0;
  name->string("SysErr.dat");
  s.app->perform(rt::sel<"saveSysErrData">);
  const std::vector<std::string> want{"setup", "confirmOverwrite:", "notify:", "verbose:",
                                      "save 2 saveDataTo: SysErr.dat 1"};
  EXPECT_EQ(fm->asked, want);
  EXPECT_EQ(userAbortFlag, 0);
  s.app->fileManager(nullptr);
  fm->free();
}

// "Load Data" empties the context attributes first, even when the user then cancels the dialog,
// and asks the file manager for a data file with messages on.
TEST(LoadData, EmptiesTheContextAttributesAndAsksForADataFile) {
  AppScope s;
  StrPC* context = StrPC::newCapacity(StrPC::staticClass(), 20);
  context->identSTR("A_CONTEXT_NOTE");
  s.app->addAttrib(context);
  s.app->contextAttributes()->add(context);
  context->string("before");
  auto* fm = rt::make<NotingFileManager>();
  s.app->fileManager(fm);
  s.app->perform(rt::sel<"loadData">);
  EXPECT_FALSE(context->dataValid());
  const std::vector<std::string> want{"setup", "notify:", "verbose:", "load 2 loadDataFrom: nil 1"};
  EXPECT_EQ(fm->asked, want);
  s.app->contextAttributes()->remove(context);
  s.app->fileManager(nullptr);
  fm->free();
}

TEST(SysCalFile, RewrittenAfterTheQuestionOrLeftAlone) {
  TempDir dir;
  RecordingHost host;
  AppScope s;
  sysInfo si{};
  syscal_reset(&si);
  ASSERT_EQ(syscal_read_record(&si, (std::string(TS_TEST_DATA) + "/files/syscal/interferometer_can.cal").c_str()), 0);
  si_free_text(&si.calFilePath);
  const std::string path = dir.path() + "/instrument.cal";
  std::string file = path;  // the record's file name, the test's own storage
  si.calFilePath = file.data();
  si.sysIndex = 0;  // a record of the test's, not the process's first
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  // Without an instrument there is nothing to write.
  s.app->perform(rt::sel<"userUpdateSysCalFile">);
  EXPECT_EQ(s.app->errorNum(), 781);
  s.app->instrHardware(hw);
  userAbortFlag = 0;
  s.app->errorNum(0);
  struct Case {
    const char* name;
    bool (*answer)(const char*);
    const char* file;
    bool written;
    int32_t error;
  } cases[] = {
      {"no", &no, path.c_str(), false, 0},
      {"yes, no such directory", &yes, "/nonexistent/dir/instrument.cal", false, errorNumToMessage(ERR_CANT_WRITE_FILE)},
      {"yes", &yes_noting, path.c_str(), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path.c_str());
    file = c.file;
    si.calFilePath = file.data();
    const DataPrompts prompts{nullptr, nullptr, c.answer};
    const DataPrompts old = set_data_prompts(&prompts);
    host.calls.clear();
    userAbortFlag = 0;
    s.app->errorNum(0);
    s.app->perform(rt::sel<"userUpdateSysCalFile">);
    set_data_prompts(&old);
    EXPECT_EQ(exists(path), c.written);
    EXPECT_EQ(s.app->errorNum(), c.error);
    EXPECT_EQ(userAbortFlag, c.error ? 1 : 0);
    EXPECT_EQ(host.has("show: Updated system calibration file. \n@1.0"), c.written);
  }
  EXPECT_EQ(g_question, " The system calibration file is \"" + path + "\" \n Do you want to overwrite this file ? ");
  // The file written reads back as the record.
  sysInfo back{};
  syscal_reset(&back);
  EXPECT_EQ(syscal_read_record(&back, path.c_str()), 0);
  EXPECT_EQ(back.system_type, si.system_type);
  release_record(&back);
  s.app->instrHardware(nullptr);
  hw->free();
  si.calFilePath = nullptr;
  release_record(&si);
}
