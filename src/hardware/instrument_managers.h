// The instrument managers an application makes while it is built, in their least forms: each
// knows its application (its master model) and answers the operations the construction and the
// change handling send; the devices they drive and the cells they add come with the hardware
// layer. None owns its application.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "runtime/object.h"

namespace rt {
class CharString;
}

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

// The image zoom: keeps the application's zoom selection cell ("P_IMAGE_ZOOM") in step with the
// zoom optics of its instrument: the list of zoom entries from the lenses fitted and the
// calibrated magnifications, the zoom read from the hardware, a motorised zoom moved to the
// user's choice, the magnifications of the choice and its saved text.
class ImageZoomMgr : public InstrumentMgr {
  TS_OBJECT(ImageZoomMgr)
 public:
  ImageZoomMgr() = default;
  // "masterModel:imageZoomPC:".
  static ImageZoomMgr* newForModelCell(const rt::Class* cls, rt::Object* model, rt::Object* zoomCell);
  rt::Object* imageZoomPC() const { return zoomCell_; }
  ImageZoomMgr* assignInstrHardware(rt::Object* hw);
  rt::Object* instrHardware() const { return hw_; }
  // The hardware's system record: none without an interferometer hardware.
  sysInfo* sysInfoPtr() const;
  ImageZoomMgr* assumeControlOfInstrHardware();
  static bool instrHasCanEncodedOrMotorizedZoom(const sysInfo* si);
  // 0 unbound, 2 the control follows the hardware, 1 the hardware follows the control.
  int32_t getImageZoomBinding() const;
  ImageZoomMgr* setImageZoomSelections();
  ImageZoomMgr* setImageZoomSelection(int32_t value);
  int32_t imageZoomSelectionsContain(int32_t value) const;
  ImageZoomMgr* setImageZoomCtrlToMatchHardware();
  ImageZoomMgr* setImageZoomHardwareToMatchCtrl();
  int32_t setImageZoomHardwareTo(int32_t id, const char* mag);
  // "%d,%s" of the selection's key and label (one buffer for all managers), or null.
  const char* getImageZoomIdMagSTR() const;
  ImageZoomMgr* setImageZoomUsingIdMagSTR(const char* text);
  ImageZoomMgr* setImageZoomSelectionUsingParamCell(rt::Object* cell);
  ImageZoomMgr* userUpdateZoom();
  int32_t execUpdateZoom();
  float getZoomMag() const;
  float getNominalZoomMag() const;

 private:
  void quietSelect(int32_t key);
  void report(int32_t message) const;
  rt::Object* zoomCell_ = nullptr;
  rt::Object* hw_ = nullptr;
  int32_t logLensList_ = 0;
};

// The zoom hardware the manager reads and moves: the CAN zoom changer's and the UZ board's
// operations by default, with the zoom tubes' magnification slots and the changer's door state
// (set from the door's opening until the homing after its closing has ended).
struct izmZoomHardware {
  int (*read_uz_motor)(sysInfo* si, int motor, int32_t* position);
  int (*read_zoom)(sysInfo* si, int32_t* position);
  int (*read_all_zoom)(sysInfo* si, int32_t ids[6]);
  int (*move_zoom)(sysInfo* si, int32_t id, int wait);
  int (*home_zoom)(sysInfo* si, int32_t ids[6]);
  int (*mag_index_for_id)(const sysInfo* si, int32_t id);
  bool (*door_open)(const sysInfo* si);
};
extern izmZoomHardware izm_zoom_hardware;
void izm_default_zoom_hardware();
