// The position status window ("Position Status"): the pattern map window's grid with the run
// status of every position in its own colour ("I" white and "X" blue before a visit, "P" and "#"
// green, "F" and the out-of-limits character red, "?" and "A" yellow). Every status the run
// reports is kept, shown or not, so the window opened after a run shows them all. A click on a
// position asks the checkStages hook, then the gotoGridPt hook to move there; the statuses are
// kept in a status map file and written as a listing.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/pattern/sc_pat_map.h"
#include "toolkit/dialogs/print_panels.h"

// The status window's print panel: the window's image or the status listing ("Source": "Image"
// or "Data"), to the printer or a file; a listing has no data format, and the source leaves the
// background colour as it was chosen.
class SCPMSPrintPanel : public StdPrintPanel {
  TS_OBJECT(SCPMSPrintPanel)
 public:
  SCPMSPrintPanel() = default;

 protected:
  fdlg::PanelKind kind() const override { return fdlg::PanelKind::Source; }
};

class SCPatMapStat : public SCPatMap {
  TS_OBJECT(SCPatMapStat)
 public:
  SCPatMapStat() = default;
  explicit SCPatMapStat(rt::ArchiveInit a) : SCPatMap(a) {}
  static SCPatMapStat* forPattern(ScPatternDesc* pattern);

  SCPatMapStat* initialize() override;
  const char* defaultTitleSTR() const override { return "Position Status"; }
  bool hasPrintBox() const override { return true; }
  int32_t anyDataToPrint() override { return 1; }

  char outOfLimits = 'O';
  // The client's stage check before a move ("" when the stage is active and homed, else why not).
  std::function<std::string()> checkStages;
  // Moves the stage to a grid point and performs the operation there: "" or a message, which the
  // window shows.
  std::function<std::string(uint32_t pt)> gotoGridPt;

  char getMapValAt(uint32_t pt) const override;
  int32_t colorIndexForPatPosCharacter(char c) const;
  SCPatMapStat* setLocalMapValAtTo(uint32_t pt, char c);
  // Records a status (whether or not the window shows) and draws it when its cell is shown.
  SCPatMapStat* setGridPtStatus(uint32_t pt, char c);
  // Every status back to "I" and "X" from the pattern's map.
  SCPatMapStat* copyMap();
  SCPatMapStat* reset();

 protected:
  // The statuses belong to the positions as they were: all start again at "I" and "X".
  void positionsChanged() override;

 public:
  const std::vector<std::string>& localMap() const { return localMap_; }
  SCPatMapStat* gotoPosition();

  rt::CharString* saveMapTo(const char* path) override;
  rt::CharString* loadMapFrom(const char* path) override;
  // The status listing: column numbers, then one line of statuses per map row.
  void dataToFile(FILE* f) const;
  // The listing to the file, or (no path) to the printer.
  rt::CharString* printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog) override;
  // The listing to the printer without a dialog; a failure is shown in an error box.
  SCPatMapStat* printDataToPrinter();
  // The print panel chooses between the window's image and the listing.
  PrintPanel* defaultPrintPanel() override;

 protected:
  void makeMap() override;
  void writeMapValAtPoint(char val, PT at) override;

 private:
  bool shown(uint32_t pt) const;
  std::vector<std::string> localMap_;
};
