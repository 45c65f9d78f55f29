// An application with the two mode controls of the instruments that have the switches (align/view
// and ring/spot), counting its measurements instead of measuring.
#pragma once
#include "app/app.h"
#include "views/params/sel_act_pc.h"
#include "views/params/sel_pc.h"

class ModeSwitchApp : public App {
  TS_OBJECT(ModeSwitchApp)
 public:
  ModeSwitchApp();
  App* measure() override {
    ++measured;
    return this;
  }
  SelActPC* av;
  SelPC* rs;
  int measured = 0;
};
