// The display units of a map plot: the configuration's units managers and the cell's converters
// the view follows, and what they give the axes (unit, factor from the internal unit, decimals
// and the text of at most 9 characters).
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/owners.h"

class MatPlotDC;
class MatPlotVwCfg;

// Watched: the view hears of them only while its window is active, and each goes with its owner.
struct MapPlotUnits {
  rt::Watch<rt::Object> xyUnitsMgr;
  rt::Watch<rt::Object> zUnitsMgr;
  rt::Watch<rt::Object> xyUnitsConverter;
  rt::Watch<rt::Object> zUnitsConverter;
  int32_t xyUnit = 0, zUnit = 0;
  char xyLabel[10] = {};
  char zLabel[10] = {};
  double xyScale = 1, zScale = 1;
  int16_t xyPrec = 0, zPrec = 0;

  // Takes the managers and converters and makes the view their dependent.
  void follow(rt::Object* view, MatPlotVwCfg* cfg, MatPlotDC* cell);
  void watch(rt::Object* view, bool on);
  void release(rt::Object* view);
  void update(const char* plot, MatPlotDC* cell);
  // What a notice from the sender is: 1 a manager's new units, 2 a converter's change, 0 none of
  // theirs or a freed one.
  int notice(rt::Object* sender, rt::Sel aspect);
};
