// Height clipping of a map for a client cell: the points above a high level and below a low level
// become no data. Each level is a fixed height or a percentage of a map statistic, measured from a
// reference height; the clip runs before or after the client's surface removal and optionally
// about a fitted surface. The manager owns the parameter, attribute and result cells and hands
// them to its client in menus named "Clip".
//
// The clip works on a copy of the map and changes the map only once every step has succeeded: a
// clip that fails leaves the map as it was.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

class NumDC;
class NumPC;
class ParamCell;
class SelPC;

namespace clip_mgr {
enum Mode : int32_t { kFixed = 0, kPctPeak = 1, kPctValley = 2, kPctPv = 3, kPctAvgHgt = 4, kPctPoints = 5 };
enum Reference : int32_t {
  kRefPeak = 0,
  kRefZero = 1,
  kRefValley = 2,
  kRefMean = 3,
  kRefAvgHgt = 4,
  kRefRpk = 5,
  kRefRvk = 6,
  kRefRkMid = 7,
};
constexpr int32_t kMsgHighNotAboveLow = 578;
constexpr int32_t kMsgHighRef = 579;
constexpr int32_t kMsgHighPct = 580;
constexpr int32_t kMsgLowRef = 714;
constexpr int32_t kMsgLowPct = 715;
}  // namespace clip_mgr

// Levels in metres, heights in phase counts; infinity = none.
struct clipSettings {
  int32_t valid;
  int32_t location;
  int32_t surfaceFit;
  double lowClip, lowPct;
  int32_t lowMode, lowRef;
  double highClip, highPct;
  int32_t highMode, highRef;
  double avgHgt;
  windowInfo window;
  int32_t highApplied, lowApplied;
  double appliedLow, appliedHigh;
};

class ClipMgr : public rt::Object {
  TS_OBJECT(ClipMgr)
 public:
  ClipMgr();
  ClipMgr(const ClipMgr&) = delete;

  static ClipMgr* masterModelHeightUnCvtrClientOptions(const rt::Class* cls, rt::Object* model,
                                                       rt::Object* converter, rt::Object* client, uint32_t options);
  ClipMgr* createActuators() { return this; }  // the clip has no buttons
  ClipMgr* createParams();
  ClipMgr* createAttributes();
  ClipMgr* createResults();
  SelPC* clipLocationPC() const { return location_; }

  rt::OrdCltn* getParamsCellCltn();
  rt::OrdCltn* getAttribsCellCltn();
  rt::OrdCltn* getResultsCellCltn();
  rt::OrdCltn* getActuatorsCellCltn() { return nullptr; }
  rt::OrdCltn* getParamsCellCltnShared() { return shareParams()->getParamsCellCltn(); }
  rt::OrdCltn* getAttribsCellCltnShared() { return shareAttribs()->getAttribsCellCltn(); }
  rt::OrdCltn* getResultsCellCltnShared() { return shareResults()->getResultsCellCltn(); }
  rt::OrdCltn* getActuatorsCellCltnShared() { return shareActuators()->getActuatorsCellCltn(); }
  ClipMgr* addParams();
  ClipMgr* addAttribs();
  ClipMgr* addResults();
  ClipMgr* addActuators();
  ClipMgr* shareParams();
  ClipMgr* shareAttribs();
  ClipMgr* shareResults();
  ClipMgr* shareActuators() { return this; }
  ClipMgr* addParamsShared() { return shareParams()->addParams(); }
  ClipMgr* addAttribsShared() { return shareAttribs()->addAttribs(); }
  ClipMgr* addResultsShared() { return shareResults()->addResults(); }
  ClipMgr* addActuatorsShared() { return shareActuators()->addActuators(); }
  // Give up one share of each cell another owner shares too; the results: every cell.
  ClipMgr* freeParams();
  ClipMgr* freeAttribs();
  ClipMgr* freeResults();
  ClipMgr* freeActuators() { return this; }

  // state 0 before, 1 after the surface removal, 2 either; answers 0 or a message number.
  int32_t clipDataMat(datamat* m, const windowInfo* w, int32_t state, double avgHgt);
  int32_t setClipParms(const datamat* m, const windowInfo* w, double avgHgt, clipSettings* s);
  int32_t applyClip(datamat* m, clipSettings* s);
  // A subclass's further checks of a filled record; answers 0 or a message number.
  virtual int32_t verifyClipSettings(clipSettings* s);
  clipSettings* getClipParmsPtr() { return &s_; }
  ClipMgr* setClipAttrCells();
  int32_t clipEnabled();
  ClipMgr* reset();
  ClipMgr* clear() { return this; }
  double clipDataHeight() const { return dataHeight_; }
  double lowClipHeight() const { return lowHeight_; }
  double highClipHeight() const { return highHeight_; }
  ParamCell* param(int i) const;
  ParamCell* attrib(int i) const;

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  // The by-name forms: records and maps pass as addresses.
  int32_t clipDataMatState(void* m, void* w, int32_t state, double avgHgt) {
    return clipDataMat(static_cast<datamat*>(m), static_cast<const windowInfo*>(w), state, avgHgt);
  }
  int32_t clipDataMatAny(void* m, void* w, double avgHgt) { return clipDataMatState(m, w, 2, avgHgt); }
  int32_t setClipParmsRecord(void* m, void* w, double avgHgt, void* s) {
    return setClipParms(static_cast<const datamat*>(m), static_cast<const windowInfo*>(w), avgHgt,
                        static_cast<clipSettings*>(s));
  }
  int32_t applyClipRecord(void* m, void* s) { return applyClip(static_cast<datamat*>(m), static_cast<clipSettings*>(s)); }
  int32_t verifyClipSettingsRecord(void* s) { return verifyClipSettings(static_cast<clipSettings*>(s)); }
  void* clipParmsAddress() { return &s_; }
  void fillFromCells(const windowInfo* w, double avgHgt, clipSettings* s);
  double toMetres(double counts);
  double toCounts(double metres);
  rt::OrdCltn* menuCltn(const char* ident, rt::OrdCltn* cells);

  rt::Object* model_ = nullptr;
  rt::Object* client_ = nullptr;
  NumPC* highClip_ = nullptr;
  NumPC* highPct_ = nullptr;
  SelPC* highMode_ = nullptr;
  SelPC* highRef_ = nullptr;
  NumPC* lowClip_ = nullptr;
  NumPC* lowPct_ = nullptr;
  SelPC* lowMode_ = nullptr;
  SelPC* lowRef_ = nullptr;
  SelPC* location_ = nullptr;
  SelPC* surface_ = nullptr;
  NumDC* dataHeightDC_ = nullptr;
  NumDC* lowHeightDC_ = nullptr;
  NumDC* highHeightDC_ = nullptr;
  rt::Object* converter_ = nullptr;
  double dataHeight_, lowHeight_, highHeight_;
  clipSettings s_{};
  rt::OrdCltn* params_ = nullptr;
  rt::OrdCltn* results_ = nullptr;
  rt::OrdCltn* attribs_ = nullptr;
  int32_t ready_ = 0;
  uint32_t options_ = 0;
};
