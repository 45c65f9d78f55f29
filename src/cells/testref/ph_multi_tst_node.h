// One test-and-reference set-up of the multi-test map (cells/testref/ph_multi_tst_dc.h): it loads
// its own masks file into the map's shared mask editor, cuts its test and reference areas out of
// the application's connected map, removes the surface fitted on the reference (on the test area
// when there is none) from both, processes the test surface further and reports both areas'
// results and plots. A node is not a data cell: it is the data source of its own result and plot
// cells, which ask it to compute through TR_requestData, and it hands its five top menus to the
// map, whose cell tree then owns them.
//
// Validity: dataValid: sets the test and the reference flag, while dataValid and anyDataToSave
// answer the test flag alone; a node with valid reference data and an invalid test area has
// nothing to save.
#pragma once
#include <cstdint>

#include "core/record_owner.h"
#include "core/records.h"
#include "core/result_records.h"
#include "runtime/object.h"
#include "runtime/owners.h"
#include "cells/message_codes.h"

struct dfAttr;
class ClipMgr;
class DataCell;
class FilterMgr;
class MnuPC;
class ParamCell;
namespace rt {
class CharString;
class OrdCltn;
}  // namespace rt

// The node's value cells, parameters and attributes alike, by what they set.
namespace multi_tst {
enum Cell : int {
  kRemSurf, kTrimCnt, kTrimMode, kDataFill, kDataFillMax, kMinArea, kMaskFile,
  kRefMinArea, kRefMaxArea, kRefSigma, kRefSurface, kRefTrim,
  kTestMinArea, kTestMaxArea, kTestSigma, kTestSurface, kTestTrim,
  kTpsTrimCnt, kTpsTrimMode, kTpsSpikes, kTpsSpikeHt, kTpsMinArea, kTpsDataFill, kTpsDataFillMax, kTpsPpc,
  kTpsPpcMinArea,
  kCells
};
constexpr int32_t kNodes = 10;
constexpr int32_t kMsgNodeFailed = 1083;
}  // namespace multi_tst

// The segmentation values of one pass, read from the node's cells.
struct trSegParms {
  int32_t trim_count, trim_mode, min_area, data_fill, data_fill_max, rem_surf_type, rem_mode, mode_plane;
};
struct trAreaParms {
  int32_t trim_count, trim_mode, height_offset;
  double sigma_clip;
  int32_t surface_fit, min_area, max_area;
};

class PhMultiTstNode : public rt::Object {
  TS_OBJECT(PhMultiTstNode)
 public:
  PhMultiTstNode();
  PhMultiTstNode(const PhMultiTstNode&) = delete;
  // Builds the node's cells and managers; the client's mask editor and mask adjustment manager are
  // taken (not owned).
  static PhMultiTstNode* make(const rt::Class* cls, rt::Object* model, rt::Object* height, rt::Object* lateral,
                              rt::Object* area, rt::Object* client, int32_t nodeId);

  // ---- hand-over of the top menus to the client, and the managers' insertions
  PhMultiTstNode* addParams();
  PhMultiTstNode* addAttribs();
  PhMultiTstNode* addActuators();
  PhMultiTstNode* addResults();
  PhMultiTstNode* addPlots();
  PhMultiTstNode* addParam(ParamCell* c);
  PhMultiTstNode* addAttrib(ParamCell* c);
  PhMultiTstNode* addSegParam(ParamCell* c);
  PhMultiTstNode* addSegAttrib(ParamCell* c);

  // ---- data source of the node's cells
  void* testMapPtr() { return &test_.m; }
  void* testPeakvalPtr() { return &testPv_; }
  void* testWindowPtr() { return &testWindow_; }
  void* refMapPtr() { return &ref_.m; }
  void* refPeakvalPtr() { return &refPv_; }
  void* topAreaMapPtr() { return &topArea_.m; }
  datamat* testMap() { return &test_.m; }
  datamat* refMap() { return &ref_.m; }
  datamat* workMap() { return &work_.m; }
  datamat* topAreaMap() { return &topArea_.m; }
  peakvalInfo* testPeakval() { return &testPv_; }
  peakvalInfo* refPeakval() { return &refPv_; }
  windowInfo* testWindow() { return &testWindow_; }
  const windowInfo& refWindow() const { return refWindow_; }
  DataCell* testPeakvalDC() const { return testPvDC_; }
  DataCell* refPeakvalDC() const { return refPvDC_; }
  int32_t testValid() const { return testValid_; }
  int32_t refValid() const { return refValid_; }
  rt::OrdCltn* children() const { return children_; }
  double timeStamp();
  uint32_t worldCoordExtent();
  int32_t nodeId() const { return nodeId_; }
  ParamCell* param(multi_tst::Cell c) const { return params_[c]; }
  ParamCell* attrib(multi_tst::Cell c) const { return attribs_[c]; }
  MnuPC* paramMenu() const { return menus_[0]; }
  ClipMgr* clipMgr() const { return clipMgr_; }
  // The client's editor when the client replaces its own.
  PhMultiTstNode* maskEditor(rt::Object* editor) {
    editor_ = editor;
    return this;
  }
  rt::Object* autoApMgr() const { return autoApMgr_; }

  // ---- state
  int32_t dataValid() const { return testValid_; }
  PhMultiTstNode* dataValid(int32_t v);
  int32_t anyDataToSave() const { return testValid_; }
  int32_t dataStale() const { return stale_; }
  PhMultiTstNode* dataStale(int32_t v);
  PhMultiTstNode* TR_requestData();
  PhMultiTstNode* TR_setChildrenActiveIfMaskSpecified();
  PhMultiTstNode* resetAll(int32_t flags);
  PhMultiTstNode* reset();
  PhMultiTstNode* freeDataMats();
  PhMultiTstNode* clear() { return freeDataMats(); }

  // ---- processing: nil, or a new text naming the node and what failed
  rt::CharString* process();
  int32_t segmentData(const datamat* source, const trSegParms* seg, const trAreaParms* test, const trAreaParms* ref);
  int32_t processTestSurface();
  int32_t autoApData(datamat* m);

  // ---- notifications and saving
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  PhMultiTstNode* saveData();
  rt::CharString* saveDataTo(const char* path);
  rt::CharString* saveDataToAsWith(const char* path, int32_t type, int32_t extra);
  rt::CharString* saveDataToRecordsAsWith(const char* path, dfAttr* attr, acmat* ac, datamat* dm, int32_t fids,
                                          int32_t type, int32_t extra, int32_t count);
  void terminate() override;

 private:
  void createManagers();
  void createParams();
  void createResults();
  void createPlots();
  void createAttributes();
  void createActuators();
  // The wiring every result and plot cell gets; T or R the selectors of its area.
  DataCell* wired(DataCell* c, bool test);
  void forEachChild(void (*fn)(DataCell*, int32_t), int32_t arg);
  void recordSegmentation(const trSegParms& seg, const trAreaParms& test, const trAreaParms& ref, const char* file);

  rt::Object* model_ = nullptr;
  rt::Object* client_ = nullptr;
  rt::Object* heightCvtr_ = nullptr;
  rt::Object* lateralCvtr_ = nullptr;
  rt::Object* areaCvtr_ = nullptr;
  int32_t nodeId_ = 0;
  bool surfPC_ = false;
  rt::Object* editor_ = nullptr;
  rt::Object* maskAdjustMgr_ = nullptr;
  const datamat* source_ = nullptr;
  DataOwner work_;
  DataOwner test_;
  peakvalInfo testPv_{};
  windowInfo testWindow_{};
  DataCell* testPvDC_ = nullptr;
  DataOwner ref_;
  peakvalInfo refPv_{};
  windowInfo refWindow_{};
  DataOwner topArea_;
  DataCell* refPvDC_ = nullptr;
  rt::Watch<ParamCell> params_[multi_tst::kCells];  // the menus below hold them
  ParamCell* attribs_[multi_tst::kCells] = {};
  // P_TR, P_TR_SEG, P_TEST_MNU; D_TR_RSLT_MNU, D_TR_PLT_MNU; A_TR_MNU, A_TR_SEG, A_TEST_MNU.
  MnuPC* menus_[3] = {};
  DataCell* dataMenus_[2] = {};
  MnuPC* attribMenus_[3] = {};
  rt::OrdCltn* children_ = nullptr;
  MnuPC* buttons_ = nullptr;
  DataCell* topAreaFit_ = nullptr;
  ClipMgr* clipMgr_ = nullptr;
  rt::Object* autoApMgr_ = nullptr;
  DataCell* volume_ = nullptr;
  FilterMgr* filterMgr_ = nullptr;
  int32_t testValid_ = 0;
  int32_t refValid_ = 0;
  int32_t stale_ = 0;
};
