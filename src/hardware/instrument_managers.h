// The instrument managers an application makes while it is built, in their least forms: each
// knows its application (its master model) and answers the operations the construction and the
// change handling send; the devices they drive and the cells they add come with the hardware
// layer. None owns its application.
#pragma once
#include <cstdint>

#include "runtime/object.h"

class InstrumentMgr : public rt::Object {
  TS_OBJECT(InstrumentMgr)
 public:
  InstrumentMgr() = default;
  InstrumentMgr(const InstrumentMgr&) = delete;
  // "masterModel:": a manager of that class for the application.
  static InstrumentMgr* newForModel(const rt::Class* cls, rt::Object* model);
  rt::Object* masterModel() const { return model_; }
  // The cells a manager adds to its application: none in the least forms.
  InstrumentMgr* addParametersToMasterModel() { return this; }
  InstrumentMgr* addAttributesToMasterModel() { return this; }
  InstrumentMgr* reset() { return this; }

 protected:
  rt::Object* model_ = nullptr;
};

// The image zoom: the zoom choices of "P_IMAGE_ZOOM" come from the instrument it is given.
class ImageZoomMgr : public InstrumentMgr {
  TS_OBJECT(ImageZoomMgr)
 public:
  ImageZoomMgr() = default;
  // "masterModel:imageZoomPC:".
  static ImageZoomMgr* newForModelCell(const rt::Class* cls, rt::Object* model, rt::Object* zoomCell);
  rt::Object* imageZoomPC() const { return zoomCell_; }
  ImageZoomMgr* assignInstrHardware(rt::Object* hw);
  rt::Object* instrHardware() const { return hw_; }
  // 0: the zoom is bound to nothing (no zoom hardware in the least form).
  int32_t getImageZoomBinding() const { return 0; }
  ImageZoomMgr* setImageZoomHardwareToMatchCtrl() { return this; }

 private:
  rt::Object* zoomCell_ = nullptr;
  rt::Object* hw_ = nullptr;
};

// The dynamic (stroboscopic) manager; light-level mode 0 keeps the application's own pair of
// light-level cells in use.
class DynamicMgr : public InstrumentMgr {
  TS_OBJECT(DynamicMgr)
 public:
  DynamicMgr() = default;
  // "masterModel:client:freqUnCvtr:angleUnCvtr:voltUnCvtr:".
  static DynamicMgr* newForModelClient(rt::Object* model, rt::Object* client, rt::Object* freq, rt::Object* angle,
                                       rt::Object* volt);
  DynamicMgr* addParamsShared() { return this; }
  DynamicMgr* addAttribsShared() { return this; }
  int32_t lightLevelMode() const { return 0; }
  rt::Object* client() const { return client_; }

 private:
  rt::Object* client_ = nullptr;
};

class AbsWaveMeterMgr : public InstrumentMgr {
  TS_OBJECT(AbsWaveMeterMgr)
 public:
  AbsWaveMeterMgr() = default;
};

// The position-instrument control.
class DmiCtrl : public InstrumentMgr {
  TS_OBJECT(DmiCtrl)
 public:
  DmiCtrl() = default;
};

// The stage-control manager: the point of view and the read-out mode of its stage positions, as
// the application's miscellaneous cells choose them. It keeps no read-out window yet, so a change
// has nothing to redraw.
class SCMgr : public InstrumentMgr {
  TS_OBJECT(SCMgr)
 public:
  SCMgr() = default;
  // 0 instrument relative, 1 part relative.
  SCMgr* setPov(int32_t pov);
  int32_t pov() const { return pov_; }
  // 0 none, 1 temporary.
  SCMgr* setReadoutMode(int32_t mode);
  int32_t readoutMode() const { return readoutMode_; }

 private:
  int32_t pov_ = 0;
  int32_t readoutMode_ = 1;
};
