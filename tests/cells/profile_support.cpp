/*
 * Registers the two test classes with the runtime and converts lengths by going through metres, so
 * each unit needs one factor in each direction.
 */
#include "cells/profile_support.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(TestConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("convert:from:to:", convertFromTo));
TS_CLASS(TestApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("lateralRes", lateralRes), TS_OP("linearUnitsConverter", converter),
         TS_OP("lateralUnitsConverter", converter), TS_OP("assumeControlOfInstrHardware", hardware),
         TS_OP("resetVideoMonitor", resetVideoMonitor));

double TestConverter::convertFromTo(double v, int32_t from, int32_t to) const {
  auto metres = [&](int32_t unit, double x) {
    switch (unit) {
      case 101: return x * res_;
      case 102: return x * 1e-9;
      case 19: return x / 1000;
      // An unlisted code, 15 included, passes through as metres instead of failing.
      default: return x;
    }
  };
  // With res_ at 1e-6, 5 from 101 to 19 becomes 5e-6 here, then 0.005.
  const double m = metres(from, v);
  switch (to) {
    case 101: return m / res_;
    case 102: return m / 1e-9;
    case 19: return m * 1000;
    default: return m;
  }
}
