// The synthetic fringe map: the interferogram that would show the application's phase map, drawn
// after the phase map cell's own processing with the best-fit plane removed and a chosen number of
// tilt fringes added, as a sinusoid or as narrow dark lines (intensities 0 .. 65534). It saves as a
// data file whose intensity frame is the drawing.
#pragma once
#include <cstdint>

#include "cells/phase/phase_map_cell.h"

class BoolPC;
class NumPC;
namespace rt {
class CharString;
}

class SynthFrMatDC : public PhMatDC {
  TS_OBJECT(SynthFrMatDC)
 public:
  SynthFrMatDC() = default;
  explicit SynthFrMatDC(rt::ArchiveInit a) : PhMatDC(a) {}
  SynthFrMatDC(const SynthFrMatDC&) = default;
  // "masterModel:": the phase map cell with options 0, results 0 and plots 1.
  static SynthFrMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  PhMatDC* createActuators() override;
  PhMatDC* createParameters() override;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  // The "Save Data" button: a data file through the file manager, always written by saveDataTo:
  // (the drawing is the file's intensity frame, whichever file dialogs are in use).
  SynthFrMatDC* saveData();
  // "saveDataTo:": nil, or the text of what went wrong.
  rt::CharString* saveDataTo(const char* path);

  // Replaces every valid point e of the map by the fringe intensity at its place: scale, tilt
  // fringes across the map, tilt direction in degrees, phase counts per fringe.
  static void drawFringes(datamat* m, double scale, double tilt, double direction, int32_t countsPerFringe,
                          bool narrow);

  NumPC* scaleParam() const { return scale_; }
  NumPC* tiltParam() const { return tilt_; }
  NumPC* directionParam() const { return direction_; }
  BoolPC* narrowParam() const { return narrow_; }

 private:
  NumPC* scale_ = nullptr;
  NumPC* tilt_ = nullptr;
  NumPC* direction_ = nullptr;
  BoolPC* narrow_ = nullptr;
};
