// The model of one application, as far as the cell model needs it yet: a data set that owns its
// cell tree, its data-file attribute record, acquisition matrix and map, receives the cells'
// error numbers and messages, and offers the file manager.
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "files/data_file_header.h"
#include "model/cells/data_set.h"

class App : public DataSet {
  TS_OBJECT(App)
 public:
  App();
  App(const App&) = delete;

  // ---- messages
  App* errorNum(int32_t n);
  int32_t errorNum() const { return errorNum_; }
  // A library error number: the message number behind it and, when there is one, its text.
  App* tberrNum(int32_t err);
  App* errorMessageSTR(const char* text);
  const char* errorMessageSTR() const { return message_.c_str(); }
  rt::CharString* getErrorMessageAsSingleLine();
  int32_t errorReportMode() const { return errorReportMode_; }
  App* errorReportMode(int32_t mode);
  // Number of errorNum: calls with a number above 0.
  int32_t errorCount() const { return errorCount_; }

  // ---- records
  dfAttr* dfattrPtr() override { return &attr_; }
  acmat* acmatPtr() override { return &ac_; }
  int32_t acDataValid() override { return acValid_; }
  App* acDataValid(int32_t v);
  void* datamatPtr() { return &map_; }
  datamat& map() { return map_; }
  // Packed camera extent: width in the high 16 bits, height in the low.
  uint32_t worldCoordExtent() const { return worldExtent_; }
  App* worldCoordExtent(uint32_t e);
  App* copyEditorFidsToAttr(void* attr);

  rt::Object* fileManager() const { return fileManager_; }
  App* fileManager(rt::Object* fm);
  rt::CharString* loadDataFrom(const char* path) override;

  App* markDataValid(int32_t v);
  void terminate() override;

 private:
  int32_t errorNum_ = 0;
  int32_t errorCount_ = 0;
  int32_t errorReportMode_ = 0;
  std::string message_;
  dfAttr attr_{};
  acmat ac_{};
  datamat map_{};
  int32_t acValid_ = 0;
  uint32_t worldExtent_ = 0;
  rt::Object* fileManager_ = nullptr;
};
