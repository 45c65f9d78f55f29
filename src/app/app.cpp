#include "app/app.h"

#include <cstring>

#include "core/record_alloc.h"
#include "files/data_file.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/runtime/class_def.h"

TS_CLASS(App, DataSet, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("errorNum:", errorNum), TS_OP("errorNum", errorNum), TS_OP("tberrNum:", tberrNum), TS_OP("errorMessageSTR:", errorMessageSTR),
         TS_OP("errorMessageSTR", errorMessageSTR), TS_OP("getErrorMessageAsSingleLine", getErrorMessageAsSingleLine),
         TS_OP("errorReportMode", errorReportMode), TS_OP("errorReportMode:", errorReportMode),
         TS_OP("datamatPtr", datamatPtr), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("copyEditorFidsToAttr:", copyEditorFidsToAttr), TS_OP("fileManager", fileManager));

App::App() {
  identSTR("APP");
  masterModel(this);
  dm_init_data(&map_);
  dm_init_ac(&ac_);
}

App* App::errorNum(int32_t n) {
  errorNum_ = n;
  if (n > 0) {
    ++errorCount_;
    errorMessageSTR(messageText(n));
  }
  return this;
}

App* App::tberrNum(int32_t err) {
  errorNum_ = errorNumToMessage(err);
  if (errorNum_) {
    ++errorCount_;
    errorMessageSTR(errorNumToText(err));
  }
  return this;
}

App* App::errorMessageSTR(const char* text) {
  message_ = text ? text : "";
  return this;
}

rt::CharString* App::getErrorMessageAsSingleLine() {
  std::string m = message_.substr(0, 511);
  for (char& c : m)
    if (c == '\n') c = ' ';
  size_t b = m.find_first_not_of(" \t\n");
  size_t e = m.find_last_not_of(" \t\n");
  m = b == std::string::npos ? std::string() : m.substr(b, e - b + 1);
  return rt::make<rt::CharString>(m.c_str());
}

App* App::errorReportMode(int32_t mode) {
  errorReportMode_ = mode;
  return this;
}

App* App::acDataValid(int32_t v) {
  acValid_ = v;
  return this;
}

App* App::worldCoordExtent(uint32_t e) {
  worldExtent_ = e;
  return this;
}

App* App::copyEditorFidsToAttr(void*) { return this; }

App* App::fileManager(rt::Object* fm) {
  fileManager_ = fm;
  return this;
}

rt::CharString* App::loadDataFrom(const char* path) {
  swinfo sw{};
  dm_free_data(&map_);
  dm_free_ac(&ac_);
  int err = df_read_data_file(path, &sw, &attr_, &ac_, &map_);
  acValid_ = err == 0 && ac_.matrix != nullptr;
  setDataValid(err == 0 && map_.matrix != nullptr);
  return err ? rt::make<rt::CharString>(errorNumToText(err)) : nullptr;
}

App* App::markDataValid(int32_t v) {
  setDataValid(v);
  return this;
}

void App::terminate() {
  dm_free_data(&map_);
  dm_free_ac(&ac_);
  DataSet::terminate();
}
