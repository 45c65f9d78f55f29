// The multi-test map "D_MULTI_TST_MAT": ten test-and-reference set-ups (PhMultiTstNode) over the
// application's connected map, each with its own masks file, parameters, results, plots and
// saving, sharing one mask editor and one mask adjustment manager. The map keeps no validity of
// its own: its valid and stale questions are answered over the nodes, and it computes only in the
// application's update and refresh passes, node 1 first, stopping at the first node that fails.
//
// isAnyDataInValid answers whether any node holds valid data (the same as anyDataValid), which is
// what the refresh asks before it decides to compute.
#pragma once
#include <cstdint>

#include "model/cells/data_set.h"

class ActPC;
class BoolPC;
class DirNamePC;
class FNamePC;
class ParamCell;
class PhMultiTstNode;
class SelPC;

class PhMultiTstDC : public DataSet {
  TS_OBJECT(PhMultiTstDC)
 public:
  PhMultiTstDC() = default;
  explicit PhMultiTstDC(rt::ArchiveInit a) : DataSet(a) {}
  static PhMultiTstDC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* linear,
                            rt::Object* height);

  // ---- cells, editor and forwarding
  DataCell* labelSTR(const char* text) override;
  using DataCell::labelSTR;
  const rt::Class* configClass() override;
  rt::Object* maskEditor() const { return maskEditor_; }
  // Another editor in place of the map's own (which goes): the map owns it and hears it.
  PhMultiTstDC* maskEditor(rt::Object* editor);
  rt::Object* maskAdjustMgr() const { return maskAdjustMgr_; }
  DirNamePC* masksDirPC() const { return masksDir_; }
  PhMultiTstNode* node(int32_t id) const;  // 1..10
  PhMultiTstDC* openMaskEditor();
  PhMultiTstDC* closeMaskEditor();
  PhMultiTstDC* userCloseWindow();
  uint32_t worldCoordExtent();
  // The application's answer, forwarded unchanged (nil or 0 included): the nodes' cells and the
  // mask editor ask the map what they would ask the application.
  rt::Value forward(rt::Sel op);
#define TS_MULTI_FORWARD(name) \
  rt::Value name() { return forward(rt::sel<#name>); }
  TS_MULTI_FORWARD(masterLateralUnitSystemPC)
  TS_MULTI_FORWARD(masterAngleUnitSystemPC)
  TS_MULTI_FORWARD(fringeDataCell)
  TS_MULTI_FORWARD(phaseDataCell)
  TS_MULTI_FORWARD(intensDataCell)
  TS_MULTI_FORWARD(cameraContext)
  TS_MULTI_FORWARD(zoomMag)
  TS_MULTI_FORWARD(instrLateralRes)
  TS_MULTI_FORWARD(dataLateralRes)
  TS_MULTI_FORWARD(cameraParamsPtr)
  TS_MULTI_FORWARD(videoMonitorContext)
  TS_MULTI_FORWARD(videoMonitorMasks)
  TS_MULTI_FORWARD(assumeControlOfInstrHardware)
  TS_MULTI_FORWARD(fileManager)
#undef TS_MULTI_FORWARD

  // ---- processing and validity over the nodes
  DataCell* requestData() override { return this; }
  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  DataCell* refreshAll() override;
  PhMultiTstDC* setAllDataInvalid();
  PhMultiTstDC* setAllDataStale();
  DataCell* dataStale(int32_t flag) override;
  using DataCell::dataStale;
  int32_t anyDataStale() const;
  int32_t anyDataValid() const;
  int32_t isAnyDataInValid() const { return anyDataValid(); }
  rt::CharString* autoRunScript();
  rt::CharString* loadTestRefMasksMaskDir(rt::Object* file, rt::Object* dir);
  int32_t scriptRunning() const { return scriptRunning_; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  PhMultiTstDC* addCustomControl(ParamCell* control);
  PhMultiTstDC* freeCustomControls();
  void terminate() override;

 private:
  void buildCells(rt::Object* model);
  template <class F>
  void eachNode(F f) const;

  rt::OrdCltn* nodes_ = nullptr;
  rt::Object* maskEditor_ = nullptr;
  rt::Object* maskAdjustMgr_ = nullptr;
  BoolPC* autoRunScript_ = nullptr;
  SelPC* scriptRecursion_ = nullptr;
  FNamePC* scriptFile_ = nullptr;
  DirNamePC* masksDir_ = nullptr;
  ActPC* closeWin_ = nullptr;
  DirNamePC* masksDirAttr_ = nullptr;
  int32_t scriptRunning_ = 0;
};
