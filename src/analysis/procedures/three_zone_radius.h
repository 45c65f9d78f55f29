// The radii of curvature of three annular zones of a part from a slide under a DMI: the cat's eye
// and each zone measured where it is confocal, each measurement giving the slide position and the
// sag of the sphere fitted to it. The cat's eye fixes the vertex; the inner zone's radius is its
// slide distance corrected by the focus error of its sag; the middle and outer zones' centres are
// found from the previous zone's centre distance and half-diameter (the sphere through the
// previous zone's rim).
#pragma once
#include <cstdint>

// The axial focus error of a sag s over an aperture of f-number n, s / (1 - sqrt(1 - 1/(4 n^2)));
// false (no value) when 1 - 1/(4 n^2) is negative or the denominator is 0.
bool focus_error(double sag, double n, double* error);

// One position of the series: the mean DMI position (metres), the sag of the fitted sphere
// (metres), the zone's radius (metres; the cat's eye has none) and its state: 0 not measured,
// 1 measured and not yet reduced, 2 reduced.
struct ZoneRecord {
  double position, sag, radius;
  int8_t state;
};

// What a reduction keeps for the next zones of the same series (metres).
struct ThreeZoneState {
  double catseyeVertex = 0, innerCentreDist = 0, innerHalfDiameter = 0, middleVertexOffset = 0,
         middleCentreDist = 0, middleHalfDiameter = 0;
};

// Reduces the measured zones in order (0 the cat's eye, 1 to 3 inner, middle, outer) up to the
// first one not measured; a zone reduced before keeps its values unless an earlier zone was
// reduced again. Answers 0, 171 (a focus error or a zone centre without value: the zone stays
// unreduced) or 878 (a zone less than 0.1 mm from its reference position).
int32_t three_zone_reduce(ZoneRecord zones[4], ThreeZoneState* state, double f_number, const double diameters[3]);
