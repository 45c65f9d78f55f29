// The report window's configuration: the application's output items the user arranged, and the
// report's own four buttons, six controls and two read-only attributes (the file and directory
// last logged to). On the application's end-of-results notice it logs the report, and prints it,
// as its controls say; while it may do so its items stay live, shown or not. A file read back has
// its lists repaired: missing cells made with their defaults, surplus ones freed.
#pragma once
#include <cstdint>
#include <string>

#include "views/std_vw_cfg.h"

namespace rt {
class IdArray;
}
class StrPC;

class ReportVwCfg : public StdVwCfg {
  TS_OBJECT(ReportVwCfg)
 public:
  struct Button {
    const char* label;
    const char* action;
  };
  // List repair: the list made when missing, cells past n freed, every empty slot filled by
  // make(slot), every cell kept passed through keep(slot, cell) (which answers the cell to keep).
  static rt::IdArray* repaired(rt::IdArray* list, uint32_t n, rt::Object* (*make)(uint32_t),
                               rt::Object* (*keep)(uint32_t, rt::Object*));
  // The buttons of the table, their client this configuration; the first two take their action
  // again when read from a file.
  void repairButtons(const Button* table, uint32_t n);
  // A selection read from a file holds only its key: made again from its default entries.
  static rt::Object* restoredSelection(rt::Object* cell, rt::Object* fresh);
  static StrPC* textCell(StrPC* cell, const char* label, int32_t maxLen, int32_t width);
  // The default items of the table placed as front configurations.
  struct DefaultItem {
    int list;  // 0 actuators, 1 parameters, 2.. a kind's own lists
    uint32_t slot;
    int x, y;
  };
  void placeDefaultItems(const DefaultItem* items, size_t n);
  // The lists of own cells: 0 actuators, 1 parameters, 2 attributes, then a kind's own; nil past them.
  static constexpr int kOwnLists = 6;
  virtual rt::IdArray* ownList(int list) const {
    return list == 0 ? actuators_ : list == 1 ? parameters_ : list == 2 ? attributes_ : nullptr;
  }

  // "Logging:" keys.
  static constexpr int32_t kLoggingOff = 0, kLoggingOn = 1, kLoggingOnLoad = 2;
  static constexpr uint32_t kActuators = 4, kParameters = 6, kAttributes = 2;

  ReportVwCfg() = default;
  ReportVwCfg(const ReportVwCfg&) = default;
  Config* initInterface() override;
  // The three lists made complete, in this order (a kind of report replaces them).
  virtual ReportVwCfg* init();
  virtual ReportVwCfg* initActuators();
  virtual ReportVwCfg* initParameters();
  virtual ReportVwCfg* initAttributes();
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

  const rt::Class* normalViewClass() override;
  int32_t normalViewRequired() override { return 1; }
  const char* defaultTitleSTR() override { return "Report"; }
  const char* defaultIconLabelSTR() override { return "Report"; }

  rt::IdArray* actuators() const { return actuators_; }
  rt::IdArray* parameters() const { return parameters_; }
  rt::IdArray* attributes() const { return attributes_; }
  int32_t loggingEnabled() const;
  const char* logFilenameParamSTR() const;
  const char* postLogCmdSTR() const;
  const char* logDirnameParamSTR() const;
  int32_t reportFormatType() const;
  int32_t printingEnabled() const;
  // The last logged file and directory; empty while the attribute holds no valid value.
  const char* logFilenameAttrSTR() const;
  const char* logDirnameAttrSTR() const;
  ReportVwCfg* logFilenameAttrSTR(const char* text);
  ReportVwCfg* logDirnameAttrSTR(const char* text);

  rt::OrdCltn* menuCltnWithSelectorReceiverFromList(rt::Sel op, rt::Object* receiver, rt::IdArray* list);
  rt::OrdCltn* actuatorMenuCltn();
  rt::OrdCltn* paramMenuCltn();
  rt::OrdCltn* attrMenuCltn();
  // An entry of an own cell adds an item that finds its cell again after loading.
  StdVwCfg* menuSelection(rt::Object* entry) override;
  ReportVwCfg* newAnnotation();

  // The commands: each is announced to the open window, which carries it out.
  ReportVwCfg* saveReport();
  ReportVwCfg* logReport();
  ReportVwCfg* printReport();
  ReportVwCfg* printReportWithoutDialog();
  ReportVwCfg* editReport();

  // Attached to a window for the first time, the configuration places its eight default items.
  Config* backConfig(Config* back) override;
  using Config::backConfig;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t engageClientsAll() override;
  Config* deactivateAll() override;
  void terminate() override;

  // The own cell of that label, or nil.
  rt::Object* ownCellLabelled(const char* label) const;

 protected:
  rt::Object* parameterAt(uint32_t slot) const;
  rt::Object* attributeAt(uint32_t slot) const;
  // Whether the report may log or print without being asked.
  bool reportsOnItsOwn() const;

  rt::IdArray* actuators_ = nullptr;
  rt::IdArray* parameters_ = nullptr;
  rt::IdArray* attributes_ = nullptr;
  rt::Object* reserved_ = nullptr;  // never set; filed as an empty reference
};
