// The automatic aperture of a map cell: a circle or rectangle, optionally with a hole, placed at a
// centre found in the data (or given) and sized in percent of the data window or in pixels. It
// becomes either default figures of the application's mask editor ("Mask Editor Controlled") or a
// pixel mask of the manager's own ("Test Window Controlled") that the client applies to its map.
//
// The manager owns its parameter and attribute cells and hands them to the client's tree in the
// groups "P_AUTO_APERTURE_MENU" and "A_AUTO_APERTURE_MENU". Ownership of every cell is counted: the
// manager knows how many shares it holds (one from creation, one more per share operation, one
// less per collection handed out), and gives up exactly those when it ends, so the client may free
// its tree before or after the manager and each cell is released once.
//
// The client calls prepareMaskUsingDataMat:... once per process; an answer other than 0 is a
// message number that ends the process. Every operation that can fail answers a message number.
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"
#include "cells/message_codes.h"

class BoolPC;
class NumPC;
class ParamCell;
class SelPC;

namespace auto_ap {
enum : int32_t { kOptTestWindow = 1, kOptMaskEditor = 2 };
enum : int32_t { kModeMaskEditor = 0, kModeTestWindow = 1 };
enum : int32_t {
  kCtrRectangle = 0,
  kCtrCircle = 1,
  kCtrCentroid = 2,
  kCtrFilledCentroid = 3,
  kCtrInnerRadius = 4,
  kCtrOuterRadius = 5,
  kCtrFixed = 6,
};
enum : int32_t { kPercent = 0, kFixed = 1 };
enum : int32_t { kCircle = 0, kRectangle = 1 };
// The largest fixed size in pixels a mask can take.
constexpr double kMaxFixedPixels = 32767;
enum : int32_t {
  // Numbers of the manager's own texts in the program's message table.
  kMsgInnerRadius = 1381,
  kMsgOuterRadius = 1382,
  kMsgFixedCentre = 1383,
  kMsgCentre = 1384,
  kMsgFixedDiameters = 1385,
  kMsgFixedDiametersTooLarge = 1386,
  kMsgFixedRectangle = 1387,
  kMsgFixedRectangleTooLarge = 1388,
  kMsgFixedNeedsCalibration = 1389,
  kMsgPercentDiameters = 1390,
  kMsgPercentRectangle = 1391,
  kMsgInnerRadiusAllRegions = 1392,
  kMsgOuterRadiusAllRegions = 1393,
  kMsgMaskEditorAndTestMask = 1394,
};
// The yes/no question of the switch-off; tests answer it themselves.
using DecideFn = int (*)(const char* text);
extern DecideFn decide;
}  // namespace auto_ap

// The settings of the last preparation.
struct autoApParms {
  int32_t valid;
  int32_t enabled;
  int32_t maskMode;
  int32_t dimensions;
  int32_t centerMethod;
  int32_t regions;
  int32_t shape;
  double angle;  // radians
  double center[2];  // pixels of the map, x then y
  windowInfo dataWindow;
  double outerDiameter, innerDiameter;
  double outerWidth, outerHeight, innerWidth, innerHeight;
  double lateralRes;
  int32_t segmentingDone;
  double centerRadius;
};

class AutoApMgr : public rt::Object {
  TS_OBJECT(AutoApMgr)
 public:
  AutoApMgr() = default;
  AutoApMgr(const AutoApMgr&) = delete;

  static AutoApMgr* masterModelLateralAngleClientOptions(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                         rt::Object* angle, rt::Object* client, int32_t options);
  AutoApMgr* mnuLabelSTR(const char* text);

  // ---- the cell sets
  AutoApMgr* createParams();
  AutoApMgr* createAttributes();
  AutoApMgr* createActuators() { return this; }
  AutoApMgr* createResults() { return this; }
  rt::OrdCltn* getParamsCellCltn();
  rt::OrdCltn* getAttribsCellCltn();
  rt::OrdCltn* getActuatorsCellCltn() { return nullptr; }
  rt::OrdCltn* getResultsCellCltn() { return nullptr; }
  rt::OrdCltn* getParamsCellCltnShared() { return shareParams()->getParamsCellCltn(); }
  rt::OrdCltn* getAttribsCellCltnShared() { return shareAttribs()->getAttribsCellCltn(); }
  rt::OrdCltn* getActuatorsCellCltnShared() { return nullptr; }
  rt::OrdCltn* getResultsCellCltnShared() { return nullptr; }
  AutoApMgr* addParams();
  AutoApMgr* addAttribs();
  AutoApMgr* addActuators() { return this; }
  AutoApMgr* addResults() { return this; }
  AutoApMgr* addParamsShared() { return shareParams()->addParams(); }
  AutoApMgr* addAttribsShared() { return shareAttribs()->addAttribs(); }
  AutoApMgr* addActuatorsShared() { return this; }
  AutoApMgr* addResultsShared() { return this; }
  AutoApMgr* shareParams();
  AutoApMgr* shareAttribs();
  AutoApMgr* shareActuators() { return this; }
  AutoApMgr* shareResults() { return this; }
  AutoApMgr* freeParams();
  AutoApMgr* freeAttribs();
  AutoApMgr* freeActuators() { return this; }
  AutoApMgr* freeResults() { return this; }
  rt::OrdCltn* paramsCltn() const { return params_; }
  rt::OrdCltn* attribsCltn() const { return attribs_; }
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;

  // ---- the aperture
  int32_t prepareMask(void* map, int32_t extent, double lateralRes, int32_t segmentingDone);
  int32_t setAutoApParms(const datamat* m, double lateralRes, int32_t segmentingDone, autoApParms* p);
  int32_t verifyAutoApSettings(const autoApParms* p) const;
  int32_t autoApertureMaskEd(rt::Object* ignored, int32_t extent, autoApParms* p);
  int32_t autoApertureLocal(rt::Object* ignored, autoApParms* p);
  int32_t applyLocalMaskToData(void* map);
  // The by-name forms take the records as plain pointers.
  int32_t setAutoApParmsByName(void* m, double lateralRes, int32_t segmentingDone, void* p) {
    return setAutoApParms(static_cast<const datamat*>(m), lateralRes, segmentingDone, static_cast<autoApParms*>(p));
  }
  int32_t verifyAutoApSettingsByName(void* p) const { return verifyAutoApSettings(static_cast<autoApParms*>(p)); }
  int32_t autoApertureMaskEdByName(rt::Object* ignored, int32_t extent, void* p) {
    return autoApertureMaskEd(ignored, extent, static_cast<autoApParms*>(p));
  }
  int32_t autoApertureLocalByName(rt::Object* ignored, void* p) {
    return autoApertureLocal(ignored, static_cast<autoApParms*>(p));
  }
  int32_t isAutoApertureEnabled() const;
  int32_t getAutoApMaskMode() const;
  int32_t isAutoApertureMaskValid() const;
  void* autoApMaskPtr() { return &localMask_; }
  void* getAutoApParmsPtr() { return &parms_; }
  AutoApMgr* setAutoApAttrCells();
  int32_t maskEdFiguresPlaced() const { return figuresPlaced_; }
  int32_t localMaskValid() const { return localMaskValid_; }

  AutoApMgr* clear();
  AutoApMgr* reset();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  bool sharable() const override { return true; }
  void terminate() override;

 private:
  rt::OrdCltn* menuCltn(bool attributes);
  // Hands one share of every cell of the list to a new holder, taking one first when the manager
  // holds none.
  void handOut(rt::OrdCltn* list, int32_t& shares);
  void removeFigures(rt::Object* editor);
  void freeLocalMask();
  double pixels(const char* ident) const;
  rt::Object* maskEditor() const;

  rt::Object* model_ = nullptr;
  rt::Object* client_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* angle_ = nullptr;
  int32_t figuresPlaced_ = 0;
  int32_t localMaskValid_ = 0;
  mask localMask_{};
  autoApParms parms_{};
  rt::OrdCltn* params_ = nullptr;
  rt::OrdCltn* results_ = nullptr;
  rt::OrdCltn* attribs_ = nullptr;
  int32_t paramShares_ = 0;
  int32_t attribShares_ = 0;
  int32_t ready_ = 0;
  int32_t preparing_ = 0;
  std::string mnuLabel_ = "Auto Aperture";
  uint32_t options_ = 0;
};
