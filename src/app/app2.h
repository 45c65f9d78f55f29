// The measurement engine: the application class between App and the application families. It
// analyses new data (after an acquisition, on the user's Analyze, after a data file was loaded),
// loads data files into the application's slots, with or without a reference subtracted, and moves
// the recorded conditions and fiducials between a data-file header and the application's cells.
#pragma once
#include "app/app.h"

class App2 : public App {
  TS_OBJECT(App2)
 public:
  App2() = default;
  App2(const App2&) = delete;

  // ---- analysis
  // After an acquisition: every cell recomputes, limits, memory, video monitor, automatic save,
  // and the limits error. A failure sets the abort flag (and, with a message, the error number).
  App* analyze() override;
  // Re-analyses the data held; bit 0 of the option word keeps the data-needed flags as they are.
  App* execAnalyze() override { return execAnalyzeOption(0); }
  App2* execAnalyzeOption(int32_t options);
  // Brings the cells up to date after the maps were replaced from a file or generated.
  App2* updateAfterLoadOrGenerate();
  App2* resetIntensityData();
  // The results against their limits; "A_LIMITS", "A_LIMITS_STATUS" and "A_PASS_FAIL" follow.
  App2* processLimits();

  // ---- loading: each answers null, or a new message (the abort flag is then set)
  rt::CharString* loadDataFrom(const char* path) override;
  // Loads the file and subtracts the reference from it, aligned by fiducials when "Alignment:"
  // asks for it and rescaled to the file's counts per fringe.
  rt::CharString* loadDataFromSubtractDataSubtractAttr(const char* path, datamat* reference, dfAttr* referenceAttr);
  // Reads the file and checks it; only then gives up the old maps and distributes the data sets
  // over the slots by their surface type.
  rt::CharString* loadDataMultiFromOption(const char* path, int32_t option);
  // Makes the connected map from Snapfringe intensity frames (sys null: the frames were loaded):
  // 1 done, 0 failed with a message number in uiErr. The single-frame processing is the
  // acquisition engine's; an application without it answers -1 and leaves the map as it is.
  virtual int32_t processEFI(void* sys, const windowInfo* acWindow, acmat* acMat, datamat* cvMat1, datamat* cnMat,
                             datamat* errMat, dfAttr* errAttr, int32_t* uiErr);
  virtual App2* freeAcMatsOnLoad();
  virtual App2* freeCnMatsOnLoad();
  virtual int32_t supportsMultiData();
  int32_t doesntSupportMultiData() { return supportsMultiData() ? 0 : 1; }

  // ---- the recorded conditions and fiducials of a header
  virtual App2* setAttrCellsFromDfAttr(void* attr);
  App* copyEditorFidsToAttr(void* attr) override;
  App2* copyAttrFidsToEditor(void* attr);
  int32_t compareEditorFidsToAttr();

  int32_t measurementId() const { return measurementId_; }

 private:
  rt::CharString* finishLoad(const char* path, rt::CharString* message, int32_t messageNum, int32_t libErr,
                             bool subtracting);
  rt::CharString* beginLoad(const char* path);
  // The loaded frame made into the connected map again, when "Snapfringe Run OnLoad:" is on:
  // 0, or the message number of a failure (the map then holds no data).
  int32_t reprocessSnapFringe();
  // The regions of the loaded map, where the application keeps a region list or map, and its
  // peak and valley: 0 or a library error; a message number of the region list goes to
  // messageNum.
  int32_t findLoadedRegions(int32_t* messageNum);
  // Sets the cell of that ident by the operation, when the application has the cell.
  // The cell with the ident that holds a value: an attribute menu may carry the ident of a cell
  // inside it ("A_INTF"), and then that cell is meant.
  void setCell(const char* ident, rt::Sel op, double value);
  void setCellText(const char* ident, const char* text);
  int32_t measurementId_ = 0;
};
