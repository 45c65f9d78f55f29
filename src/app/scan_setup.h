// The set-up of a white-light scan before its averaging loop: the ramp (or the extended scanner),
// the fringes per frame and their code, the duration, the external-profile scale and the map
// offset, and the texts the user sees: the scan's label and the windows of the ramp load and of
// the scan itself.
#pragma once
#include <cstdint>
#include <string>

struct acqParms;
struct sysInfo;
struct rampInfo;

struct ScanSetup {
  int32_t ramp = -1;              // ramp-table index; -1 for an extended scan
  const rampInfo* entry = nullptr;
  int32_t rampType = -1;          // the ramp's type; -1 for an extended scan
  double F = 0;                   // fringes per frame
  int32_t q = 0;                  // their code: 1 for a quarter fringe, 3, 5, ... for the multiples
  int32_t seconds = 1;            // the scan's duration, whole seconds, at least 1
  double K = 1;                   // the scale of an external-profile ramp
  int32_t offset = 0;             // map offset in phase counts (system type 16)
  std::string label;              // the scan's label, its length filled in
  std::string loading;            // the ramp-load window's text; empty when the ramp was resident
  std::string acquiring;          // the scan window's text
};

// Fills the set-up for the record's scan, loading a ramp that is not resident (its window shown
// meanwhile unless quiet). Writes the record's ramp_slope and scan_len of a ramp scan and makes
// the ramp (none for an extended scan) the instrument's current one. 0, a message number, or -1
// with the library error in *err.
int32_t scan_setup(sysInfo* si, acqParms* ap, bool quiet, ScanSetup* out, int* err);

// The frame-queue size of a film scan of that thickness (um), index of refraction and ramp slope
// (nm per frame): the power of two at or above the frames the film spans, plus 32.
int32_t film_queue_size(double maxThickness, double index, double rampSlope);
