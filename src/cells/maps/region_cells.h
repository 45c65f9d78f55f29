// The two region cells: the region map editor every application holds (regions copied from
// filled plots, labelled, selected, edited, undone, and kept in regions files) and the region
// model of the slider-finding application (a reference slider's height, intensity and region
// maps read from a model file and the regions file beside it).
#pragma once
#include <cstdint>

#include "core/record_alloc.h"
#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class RegionMapInfo;
class NumPC;
class SelPC;
class FcPlotDC;
namespace rt {
class CharString;
class OrdCltn;
}  // namespace rt

// The region map editor: its region state lives in a RegionMapInfo (none before first use).
class RegionMapDC : public DataSet {
  TS_OBJECT(RegionMapDC)
 public:
  RegionMapDC() { dm_init_data(&display_); }
  explicit RegionMapDC(rt::ArchiveInit a) : DataSet(a) { dm_init_data(&display_); }
  static RegionMapDC* make(const rt::Class* cls, rt::Object* model);
  // The first row of the name table; the rows end with one whose name is empty.
  static const regionIdent* absGeomRegionIdentTable();
  static void* absGeomRegionIdentTableRecord() { return const_cast<regionIdent*>(absGeomRegionIdentTable()); }
  // The ABS table when the id set is "ABS Geometry", else none.
  const regionIdent* regionIdentTable() const;
  void* regionIdentTableRecord() { return const_cast<regionIdent*>(regionIdentTable()); }
  // Display codes of ids in the slider-finding application: 0 for an id the table lacks.
  static int16_t absGeomDisplayCode(int32_t id);

  // Forwarded to the current region information; none without one.
  datamat* regionMatPtr();
  shortmat* regionMapPtr();
  regionInfo* regionInfoPtr(int32_t index);
  void* regionMatRecord() { return regionMatPtr(); }
  void* regionMapRecord() { return regionMapPtr(); }
  void* regionInfoRecord(int32_t index) { return regionInfoPtr(index); }
  void* plotRegionMatPtr() { return &display_; }
  void* plotRegionMatPvInfoPtr() { return &displayPv_; }
  RegionMapInfo* regionMapInfo() const { return info_; }
  // Takes the information (freeing the one held before).
  RegionMapDC* regionMapInfo(RegionMapInfo* info);
  uint32_t worldCoordExtent() const;
  const rt::Class* configClass() override;
  DataSet* addDependent(rt::Object* dependent) override;

  DataCell* process() override;
  RegionMapDC* myUpdateAll();
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void terminate() override;

  // Editing state for undo: a copy of the current information is pushed (at most 10 kept).
  int32_t setupForUndo();
  RegionMapDC* userUndo();
  RegionMapDC* userRedo();
  RegionMapDC* userReset();
  RegionMapDC* userSelectAll();
  RegionMapDC* userUnselectAll();
  RegionMapDC* userDelete();
  RegionMapDC* userFillHoles();
  RegionMapDC* userTrimOutside();
  RegionMapDC* userTrimInside();
  // Both answer 0 or a message number / library error (already reported).
  int32_t operateOnSelectedRegionsAsAGroup(int32_t code);
  int32_t operateOnSelectedRegionsOneAtATime(int32_t code, int16_t newId = 0);
  int32_t operationCanAddPoints(int32_t code) const { return code == 1; }
  // Gives every point of the selected regions the id (operation 2 once the id is chosen).
  int32_t changeSelectedRegionsID(int16_t id);
  // The interactive loops over the application window's filled plots.
  RegionMapDC* userCopyData();
  RegionMapDC* userSelect();
  RegionMapDC* userChangeID();
  // 0, a message number, or a library error negated.
  int32_t initRegionMapInfoForCopy();
  // The id the user gives (negative: cancelled): a name of the ABS table in the name dialog, or a
  // number typed in the identifier box.
  regionIdent getRegionIdentFromUser(const char* prompt, rt::Object* view);
  // The answer of the identifier box: 0..32767 from the leading digits, else -1.
  static int32_t parseRegionIdText(const char* text);
  RegionMapDC* createRegionNameSelectionDialog();
  RegionMapDC* endRegionNameSelectionDialog();
  RegionMapDC* setRegionNameSelected();
  rt::Object* nameDialog() const { return nameDialog_; }
  const regionIdent& chosenIdent() const { return chosen_; }

  // Regions files: save and load through the file manager, or directly to a path (nil or the
  // message text).
  RegionMapDC* userSaveRegions();
  RegionMapDC* userLoadRegions();
  rt::CharString* saveRegionsTo(rt::Object* path);
  rt::CharString* loadRegionsFrom(rt::Object* path);

  double regionCount() const { return regionCount_; }
  int32_t identCount() const { return identCount_; }
  const int16_t* idents() const { return idents_; }
  const int16_t* identValues() const { return identValues_; }
  int32_t undoDepth() const;
  int32_t redoDepth() const;
  const char* lastRegionsFile() const;
  ParamCell* param(const char* ident) const;

 private:
  int relabel(int32_t minSize, int32_t* message);
  void rebuildIdentSlots(int32_t* message);
  void draw();
  void emptyStacks();
  RegionMapDC* undoRedo(rt::OrdCltn* from, rt::OrdCltn* to, const char* refusal);
  int32_t minRegionSize() const;

  rt::Object* lateral_ = nullptr;
  NumPC* minSize_ = nullptr;
  SelPC* copyMode_ = nullptr;
  SelPC* selectMode_ = nullptr;
  SelPC* idSet_ = nullptr;
  FcPlotDC* plot_ = nullptr;
  rt::Object* selectionView_ = nullptr;
  RegionMapInfo* info_ = nullptr;
  rt::OrdCltn* undo_ = nullptr;
  rt::OrdCltn* redo_ = nullptr;
  double regionCount_ = 0;
  datamat display_{};
  peakvalInfo displayPv_{};
  int32_t identCount_ = 0;
  int16_t idents_[32] = {};
  int16_t identValues_[32] = {};
  rt::CharString* lastRegionsFile_ = nullptr;
  int32_t lastSelectMode_ = 0;
  int32_t lastOperation_ = 0;
  rt::Object* nameDialog_ = nullptr;
  rt::OrdCltn* names_ = nullptr;
  regionIdent chosen_{};
  int32_t nameChosen_ = 0;
};

// The region model: a reference slider's height (piston removed), intensity and region maps at
// origin (0, 0), the list of ids it holds, their display codes and the model's acquisition
// attributes.
class RegionModelDC : public DataSet {
  TS_OBJECT(RegionModelDC)
 public:
  RegionModelDC();
  explicit RegionModelDC(rt::ArchiveInit a);
  static RegionModelDC* make(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
  DataSet* addDependent(rt::Object* dependent) override;

  datamat* regionMatPtr() { return &regionMat_; }
  void* regionMatRecord() { return &regionMat_; }
  void* heightMatPtr() { return &height_; }
  void* heightMatPvInfoPtr() { return &heightPv_; }
  rt::Object* heightMatPvDC() const { return heightPvDC_; }
  int32_t heightMatValid() const { return heightValid_; }
  void* intensMatPtr() { return &intens_; }
  void* intensMatPvInfoPtr() { return &intensPv_; }
  rt::Object* intensMatPvDC() const { return intensPvDC_; }
  int32_t intensMatValid() const { return intensValid_; }
  void* regionMat2Ptr() { return &display_; }
  void* regionMat2PvInfoPtr() { return &displayPv_; }
  void* regionListPtr() { return &list_; }
  regionList* regions() { return &list_; }
  double lateralRes() const;
  uint32_t worldCoordExtent() const;
  const dfAttr* modelHeader() const { return header_; }

  // Loads a model file and the regions file beside it: nil, or the message text (the caller
  // frees it). From the dialog, a refusal of the files leaves the cell as it was.
  rt::CharString* loadModelFrom(rt::Object* path, int32_t fromDialog);
  rt::CharString* loadModelFromDialog(rt::Object* path) { return loadModelFrom(path, 1); }
  RegionModelDC* userLoadModel();
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void terminate() override;
  ParamCell* attrib(const char* ident) const;
  ParamCell* modelFileParam() const { return fileParam_; }

 private:
  void freeMaps();
  int32_t updatesEnabled_ = 1;
  datamat height_{};
  peakvalInfo heightPv_{};
  int32_t heightValid_ = 0;
  rt::Object* phaseContext_ = nullptr;
  rt::Object* heightCvtr_ = nullptr;
  rt::Object* lateralCvtr_ = nullptr;
  datamat intens_{};
  peakvalInfo intensPv_{};
  int32_t intensValid_ = 0;
  datamat regionMat_{};
  datamat display_{};
  peakvalInfo displayPv_{};
  regionList list_{};
  dfAttr* header_ = nullptr;
  rt::Object* heightPvDC_ = nullptr;
  rt::Object* intensPvDC_ = nullptr;
  ParamCell* fileParam_ = nullptr;
};
