// "Angles", "D_REF_TST_MAT": the measured part of the angles application. The connected map is
// restricted to the test and reference regions drawn in the mask editor, trimmed, and the
// reference surface removed (the reference region's plane, or in the internal-prism set-up the
// piston of the whole map); its peak/valley and the plane of the test region follow. The wedge and
// angle-error results read that plane; the wavefront/surface map shows the test map. Made by
// "masterModel:lateralUnitsConverter:heightUnitsConverter:" for an OrvaneAngApp only.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class NumPC;
class SelPC;

class OrvaneAngAngleDC : public DataSet {
  TS_OBJECT(OrvaneAngAngleDC)
 public:
  OrvaneAngAngleDC();
  explicit OrvaneAngAngleDC(rt::ArchiveInit a) : DataSet(a) {}
  OrvaneAngAngleDC(const OrvaneAngAngleDC&) = delete;
  static OrvaneAngAngleDC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height);
  DataCell* process() override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  void* datamatPtr() { return &whole_; }
  void* windowInfoPtr() { return &wholeWin_; }
  void* peakvalInfoPtr() { return &pv_; }
  void* testMap() { return test_; }
  void* testWindow() { return &testWin_; }
  void* plnSurfInfoPtr() { return &testFit_; }
  DataCell* peakvalDC() const { return pvDC_; }
  int32_t wedgeValid();
  int32_t angleErrorValid();
  const surfInfo& referenceFit() const { return refFit_; }

 private:
  // 0, a message for the application (>0), or a library error (<0, negated).
  int32_t analyse();
  void releaseMaps();
  rt::Object* lateral_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* angle_ = nullptr;  // owned
  NumPC* trim_ = nullptr;
  SelPC* trimMode_ = nullptr;
  NumPC* trimmed_ = nullptr;
  SelPC* trimModeAttr_ = nullptr;
  datamat whole_{};
  datamat refOwn_{}, testOwn_{};
  datamat* ref_ = nullptr;   // &refOwn_, or &whole_ when the region has no mask of its own
  datamat* test_ = nullptr;  // likewise
  peakvalInfo pv_{};
  DataCell* pvDC_ = nullptr;
  windowInfo wholeWin_{}, refWin_{}, testWin_{};
  surfInfo refFit_{}, testFit_{};
};
