// The ramp slope map of a phase scan (one angle per camera pixel, microradians), shown like the
// other acquisition maps, with the scale factor its mean asks of the scan ramp's slope and the
// command that applies it: to the current ramp of the instrument's ramp table and, when wanted,
// to every phase-scan ramp of the same filter and objective, then rewriting the ramp
// configuration file.
//
// The adjustment is all or nothing: when a ramp refuses its new slope or the file cannot be
// written, every ramp already changed gets its old record back, and the file is replaced only
// whole (through a temporary file and a rename), so that the table in memory and the file on disk
// never disagree after a failure.
#pragma once
#include <cstdint>

#include "cells/maps/acquisition_map_cells.h"

namespace rt {
class CharString;
}

class RampSlopeMatDC : public AcqMapDC {
  TS_OBJECT(RampSlopeMatDC)
 public:
  RampSlopeMatDC() = default;
  explicit RampSlopeMatDC(rt::ArchiveInit a) : AcqMapDC(a) {}
  RampSlopeMatDC(const RampSlopeMatDC&) = default;
  // "masterModel:": the angle and lateral converters come from the application.
  static RampSlopeMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  double scaleFactor() const { return scale_; }
  // The button's action: the adjustment with the computed factor, its failure shown in the
  // application's message area.
  RampSlopeMatDC* userAdjustRampSlope();
  // The adjustment with factor f (0 or less: the computed scale factor). Null when it was made or
  // declined, else a new text holding the message (the caller frees it); with a message the
  // user-abort flag is raised too.
  rt::CharString* execAdjustRampSlope(double f);

 protected:
  void processed() override;

 private:
  double scale_ = 1;
};
