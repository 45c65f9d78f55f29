// The process cell "D_PROCESS": stores the current value of every result of the application into
// its measurement memory, takes the last store back and clears the memory. Its two parameters, the
// auto-store choice (0 "Off", 1 "On", 2 "On Load") and the memory window size (0: no limit), are
// cells of its own that the application builder adds; without them the cell keeps both itself.
#pragma once
#include "model/cells/data_cell.h"

class ProcessDC : public DataCell {
  TS_OBJECT(ProcessDC)
 public:
  static constexpr const char* kAutoStoreIdent = "P_AUTO_SAVE_PROC_DATA";
  static constexpr const char* kWindowSizeIdent = "P_RSLTS_MEM_WNDW_SIZ";

  ProcessDC() = default;
  explicit ProcessDC(rt::ArchiveInit a) : DataCell(a) {}
  static ProcessDC* masterModelNew(const rt::Class* cls, rt::Object* app);
  int32_t autoStore() const { return autoStore_; }
  ProcessDC* autoStore(int32_t key);
  int32_t windowSize() const { return windowSize_; }
  // "windowSize:": every result of the application keeps at most n values.
  ProcessDC* windowSize(int32_t n);
  // "accumulate": each result stores its value with the measurement id and the overall
  // out-of-limits flag; then "accumulate" to the dependents.
  ProcessDC* accumulate();
  ProcessDC* restoreLast();
  ProcessDC* clearMemory();
  // The window's buttons: the same, and the application's message line says what became of the
  // store (how many Measures it holds now).
  ProcessDC* userAccumulate();
  ProcessDC* userRestoreLast();
  ProcessDC* userClearMemory();
  // How many Measures the store holds: the most values a result of the application keeps.
  int32_t storedCount();
  // Follows the two parameter cells: a new window size reaches every result.
  ProcessDC* listenToParams();
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  // The window's cell menus: the buttons, parameters and attributes, and the result children of
  // a menu key, as a data set offers them.
  rt::OrdCltn* actuatorMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  rt::OrdCltn* paramMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  rt::OrdCltn* attribMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  rt::OrdCltn* menuCltnSelectorReceiver(int32_t key, rt::Sel op, rt::Object* receiver);

 private:
  // Performs op on every result of the application's "resultsCltn" that answers it.
  template <class... A>
  void toResults(rt::Sel op, const A&... args);
  rt::Object* param(const char* ident) const;
  ProcessDC* applyWindowSize(int32_t n);
  // The store's state on the application's message line, after what was done.
  void say(const char* done);
  int32_t autoStore_ = 0;
  int32_t windowSize_ = 0;
};
