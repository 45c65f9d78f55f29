// The base controller panel of a camera view: it knows its view, follows the application's
// lateral unit system (millimetres, mils or camera pixels for its read-outs) and leaves the
// presses in the picture, the data shown and its own buttons to its subclasses.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class InterfVw;

class InterfVwCntrlr : public BorderLayer {
  TS_OBJECT(InterfVwCntrlr)
 public:
  InterfVwCntrlr() = default;
  explicit InterfVwCntrlr(rt::ArchiveInit a) : BorderLayer(a) {}

  // A panel of the class for the view, a dependent of the view client's lateral unit system.
  static InterfVwCntrlr* newFrom(const rt::Class* cls, InterfVw* view);
  InterfVwCntrlr* initStuff();

  InterfVw* view() const { return view_; }
  rt::Object* lateralUnitSystemPC() const { return unitSystem_; }
  int32_t readoutUnits() const { return readoutUnits_; }
  int16_t readoutDecimals() const { return readoutDecimals_; }

  InterfVwCntrlr* updateUnits();
  virtual InterfVwCntrlr* getContext();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // Which data the view shows next: 0 nothing, 1 phase data, 2 intensity (or live fringes).
  virtual int32_t userRequest() { return 0; }
  virtual InterfVwCntrlr* control() { return this; }
  virtual InterfVwCntrlr* newData() { return this; }
  virtual InterfVwCntrlr* userPushed(rt::Object*) { return this; }
  int keyboardEvent() override { return 0; }
  // Over the panel the pointer is the standard arrow, whatever the picture beside it showed.
  int cursorMove() override;
  InterfVwCntrlr* closeView();
  InterfVwCntrlr* ignore() { return this; }

  void terminate() override;

 private:
  InterfVw* view_ = nullptr;
  rt::Object* unitSystem_ = nullptr;
  int32_t readoutUnits_ = 0;

 protected:
  int16_t readoutDecimals_ = 0;
};
