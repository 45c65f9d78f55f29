/*
 * Turns an aspJob into an INI file and back, fills it with defaults and computes the sag of its
 * surface equation. One table, kKeys, drives the first three: a row ties a section and key to the
 * type and offset of a member, and the row number is the key id. Loading runs from
 * asp_load_job_file through a reader for the section to read_key and the asp_ini_get functions;
 * saving runs through asp_write_job_section to the asp_ini_set functions. A missing key either
 * ends its section with an error or gets the row's missing value.
 */
#include "files/asphere_job.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/system/timer.h"
#include "core/fs/ini_file.h"
#include "files/text_io.h"

namespace {

// Marks a double that has no value. It is positive infinity on IEEE machines, so it compares equal
// to itself, passes a ">= DBL_MAX" test, and is written to the file as two double quotes instead
// of a number.
constexpr double kUnset = HUGE_VAL;
constexpr int kSectionCount = 8;
// These names are the section lines of the file. Their order must match the enum below and the
// section numbers in kKeys, since all three are used as the same index.
const char* const kSections[kSectionCount] = {"General",  "Equation",  "Miscellaneous",
                                              "Sag Table", "Advanced", "Alignment",
                                              "Multi-Region", "Kinoform"};
enum { kGeneral, kEquation, kMisc, kSag, kAdvanced, kAlignment, kMultiRegion, kKinoform };

// One key of the file: its section, type (T text, D double, I integer), member, the default and
// the group that sets it (B basic, E equation, A always, '-' none), whether the loader requires
// it and what it stores when it is missing, and the comment line written before it.
struct Key {
  // Index into kSections, 0 to 7.
  int section;
  char type;
  const char* key;
  // Byte offset from the start of aspJob; it may reach into nested structs and arrays, as C2 does
  // with equation.C[2].
  size_t offset;
  // Read by asp_set_defaults alone; loading and saving ignore it.
  char group;
  // What asp_set_defaults stores, which can differ from missing: testInnerDiam becomes -1 there,
  // but 0 when a loaded file lacks the key.
  double def;
  const char* defText;
  // In General, Equation and Miscellaneous a missing required key makes the whole load fail. In
  // Sag Table it just ends the reading of that section, as the loader drops the error.
  bool required;
  // Has no effect on a required row, where read_or_default returns the error before it would store
  // this.
  double missing;
  const char* missingText;
  // An empty comment writes no line, so the comment on C2 heads the whole run of coefficients down
  // to C20.
  const char* comment;
};

// The key id is the row number. Rows are in file order within each section; the last two are
// older keys that are read but never written.
const Key kKeys[] = {
    {0, 'T', "title", offsetof(aspJob, title), 'B', 0, "", true, 0, "", "Part Title"},
    {0, 'T', "comment", offsetof(aspJob, comment), 'B', 0, "", true, 0, "", "General Comment"},
    {0, 'T', "partNum", offsetof(aspJob, partNum), 'B', 0, "", true, 0, "", "Part Number"},
    {0, 'I', "shape", offsetof(aspJob, shape), 'B', 0.0, nullptr, true, 0.0, nullptr, "Part Shape, 0 for convex, 1 for concave"},
    {0, 'I', "surfErrDir", offsetof(aspJob, surfErrDir), 'B', 0.0, nullptr, false, 0.0, nullptr, "Surface Error Direction, 0 for Vertical (Delta Z), 1 for Polishing (Delta P)"},
    {0, 'D', "tsRadius", offsetof(aspJob, tsRadius), '-', 0.0, nullptr, true, 0.0, nullptr, "Transmission Sphere Radius, mm"},
    {0, 'T', "transmissionSphere", offsetof(aspJob, transmissionSphere), 'B', 0, "None", false, 0, "None", "Transmission Sphere"},
    {0, 'T', "apertureConverter", offsetof(aspJob, apertureConverter), 'B', 0, "None", false, 0, "None", "Aperture Converter"},
    {0, 'D', "partDiam", offsetof(aspJob, partDiam), 'B', -1.0, nullptr, true, 0.0, nullptr, "Part Diameter, mm"},
    {0, 'D', "clearApertureDiam", offsetof(aspJob, clearApertureDiam), 'B', -1.0, nullptr, true, 0.0, nullptr, "Clear Aperture Diameter, mm"},
    {0, 'D', "testInnerDiam", offsetof(aspJob, testInnerDiam), 'B', -1.0, nullptr, false, 0.0, nullptr, "Test Inner Diameter, mm"},
    {0, 'D', "testOuterDiam", offsetof(aspJob, testOuterDiam), 'B', -1.0, nullptr, false, 0.0, nullptr, "Test Outer Diameter, mm"},
    {0, 'D', "referenceDiam", offsetof(aspJob, referenceDiam), 'B', -1.0, nullptr, false, 0.0, nullptr, "Reference Diameter, mm"},
    {0, 'D', "catsEyeOffset", offsetof(aspJob, catsEyeOffset), 'B', 0.0, nullptr, false, 0.0, nullptr, "Cats Eye Offset, mm"},
    {0, 'D', "zCatsEyePosition", offsetof(aspJob, zCatsEyePosition), 'B', kUnset, nullptr, false, kUnset, nullptr, "Z Cats Eye Position, mm"},
    {0, 'D', "zLoadPosition", offsetof(aspJob, zLoadPosition), 'B', kUnset, nullptr, false, kUnset, nullptr, "Z Load Position, mm"},
    {0, 'D', "zoomMagn", offsetof(aspJob, zoomMagn), 'B', 0.0, nullptr, false, 0.0, nullptr, "Zoom Magnification, 0 for unknown"},
    {0, 'I', "focusZone", offsetof(aspJob, focusZone), 'B', -1.0, nullptr, false, -1.0, nullptr, "Focus Zone, 0 to 999 or -1 for none"},
    {1, 'T', "displayUnits", offsetof(aspJob, equation.displayUnits), 'E', 0, "Millimeters", false, 0, "Millimeters", "Display Units"},
    {1, 'D', "R0", offsetof(aspJob, equation.R0), 'E', 0.0, nullptr, true, 0.0, nullptr, "R0 Radius, mm"},
    {1, 'D', "constant", offsetof(aspJob, equation.constant), 'E', 0.0, nullptr, true, 0.0, nullptr, "Conic constant K"},
    {1, 'I', "highestOrder", offsetof(aspJob, equation.highestOrder), 'E', 2.0, nullptr, true, 0.0, nullptr, "Highest coefficient Index"},
    {1, 'D', "C2", offsetof(aspJob, equation.C[2]), 'E', 0.0, nullptr, true, 0.0, nullptr, "Coefficients, mm"},
    {1, 'D', "C3", offsetof(aspJob, equation.C[3]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C4", offsetof(aspJob, equation.C[4]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C5", offsetof(aspJob, equation.C[5]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C6", offsetof(aspJob, equation.C[6]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C7", offsetof(aspJob, equation.C[7]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C8", offsetof(aspJob, equation.C[8]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C9", offsetof(aspJob, equation.C[9]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C10", offsetof(aspJob, equation.C[10]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C11", offsetof(aspJob, equation.C[11]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C12", offsetof(aspJob, equation.C[12]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C13", offsetof(aspJob, equation.C[13]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C14", offsetof(aspJob, equation.C[14]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C15", offsetof(aspJob, equation.C[15]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C16", offsetof(aspJob, equation.C[16]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C17", offsetof(aspJob, equation.C[17]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C18", offsetof(aspJob, equation.C[18]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C19", offsetof(aspJob, equation.C[19]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {1, 'D', "C20", offsetof(aspJob, equation.C[20]), 'E', 0.0, nullptr, true, 0.0, nullptr, ""},
    {2, 'I', "preserveComa", offsetof(aspJob, preserveComa), 'A', 0.0, nullptr, false, 0.0, nullptr, "Preserve Coma, 0 or 1"},
    {2, 'I', "minComaZoneWidth", offsetof(aspJob, minComaZoneWidth), 'A', 12.0, nullptr, false, 12.0, nullptr, "Minimum Coma Zone Width, pix"},
    {2, 'I', "radialSlicePos", offsetof(aspJob, radialSlicePos), 'A', 100.0, nullptr, true, 0.0, nullptr, "Width of region to search for zone data, pix"},
    {2, 'I', "nCoeffPolynomials", offsetof(aspJob, nCoeffPolynomials), 'A', 5.0, nullptr, true, 0.0, nullptr, "Number of Legendre Polynomials"},
    {2, 'I', "vertexRadius", offsetof(aspJob, vertexRadius), 'A', 20.0, nullptr, true, 0.0, nullptr, "Radius of Vertex Area that will be used to fit sphere, pix"},
    {2, 'D', "zoneSlopeLimit", offsetof(aspJob, zoneSlopeLimit), 'A', 0.1, nullptr, true, 0.0, nullptr, "Zone Slope Limit"},
    {2, 'I', "imageDiam", offsetof(aspJob, imageDiam), 'B', 980.0, nullptr, true, 0.0, nullptr, "Diameter of the camera image, pix"},
    {2, 'I', "minAreaCoef", offsetof(aspJob, minAreaCoef), 'A', 3.0, nullptr, true, 0.0, nullptr, "Minimum Area Coefficient"},
    {2, 'I', "diagOpts", offsetof(aspJob, diagOpts), 'A', 1.0, nullptr, true, 0.0, nullptr, "Diagnostics options"},
    {2, 'I', "dispZoneUpdates", offsetof(aspJob, dispZoneUpdates), '-', 0.0, nullptr, false, 0.0, nullptr, "Display Zone Updates, 0 or 1"},
    {2, 'I', "dispZoneAcqWarning", offsetof(aspJob, dispZoneAcqWarning), '-', 0.0, nullptr, false, 0.0, nullptr, "Display Zone Acquisition Warning, 0 or 1"},
    {2, 'I', "optimizations", offsetof(aspJob, optimizations), 'A', 0.0, nullptr, false, 0.0, nullptr, "Optimizations, 0 for None, 1 for R0, 2 for K, 3 for R0 and K"},
    {2, 'I', "optimizationMode", offsetof(aspJob, optimizationMode), 'A', 0.0, nullptr, false, 0.0, nullptr, "Optimization mode, 0 for All, 1 for X Slice, 2 for Y Slice"},
    {2, 'T', "testplanfile", offsetof(aspJob, testplanfile), 'B', 0, "Asphere.txt", true, 0, "", "Asphere Test Plan File"},
    {2, 'T', "settings", offsetof(aspJob, settings), 'B', 0, "", false, 0, "", "Tessaray settings file loaded with job file"},
    {2, 'T', "magnProfile", offsetof(aspJob, magnProfile), 'B', 0, "", false, 0, "", "Magnification Profile File"},
    {3, 'D', "H1", offsetof(aspJob, H[0]), 'E', kUnset, nullptr, true, 0.0, nullptr, ""},
    {3, 'D', "H2", offsetof(aspJob, H[1]), 'E', kUnset, nullptr, true, 0.0, nullptr, ""},
    {3, 'D', "H3", offsetof(aspJob, H[2]), 'E', kUnset, nullptr, true, 0.0, nullptr, ""},
    {3, 'D', "H4", offsetof(aspJob, H[3]), 'E', kUnset, nullptr, true, 0.0, nullptr, ""},
    {3, 'D', "H5", offsetof(aspJob, H[4]), 'E', kUnset, nullptr, true, 0.0, nullptr, ""},
    {4, 'D', "vertexUncertLimit", offsetof(aspJob, vertexUncertLimit), 'A', 2e-06, nullptr, false, 2e-06, nullptr, "Vertex Uncertainty Limit"},
    {4, 'D', "vMin", offsetof(aspJob, vMin), 'A', 0.001, nullptr, false, 0.001, nullptr, "V Min"},
    {4, 'D', "modulationCoeff", offsetof(aspJob, modulationCoeff), 'A', 1.0, nullptr, false, 1.0, nullptr, "Modulation Coefficient"},
    {4, 'I', "maxIterHofHPix", offsetof(aspJob, maxIterHofHPix), 'A', 20.0, nullptr, false, 20.0, nullptr, "Maximum Iteration H of H Pixel"},
    {4, 'I', "nZonesSuper", offsetof(aspJob, nZonesSuper), 'A', -1.0, nullptr, false, -1.0, nullptr, "N Zones Super"},
    {4, 'D', "dpFractMax", offsetof(aspJob, dpFractMax), 'A', 0.35, nullptr, false, 0.35, nullptr, "DP Max Fractional"},
    {4, 'I', "vertexMinPixels", offsetof(aspJob, vertexMinPixels), 'A', 7.0, nullptr, false, 7.0, nullptr, "Vertex Min Pixels"},
    {4, 'D', "dhMinCoeff", offsetof(aspJob, dhMinCoeff), 'A', 0.1, nullptr, false, 0.1, nullptr, "DH Minimum Coefficient"},
    {4, 'D', "histThresholdVertex", offsetof(aspJob, histThresholdVertex), 'A', 0.2, nullptr, false, 0.2, nullptr, "Histogram Threshold Vertex"},
    {4, 'D', "histThreshold", offsetof(aspJob, histThreshold), 'A', 0.3, nullptr, false, 0.3, nullptr, "Histogram Threshold"},
    {4, 'D', "radZoneErrTolPix", offsetof(aspJob, radZoneErrTolPix), 'A', 100.0, nullptr, false, 100.0, nullptr, "Radius Zone Error Tolerance Pixel"},
    {4, 'D', "hToleranceZone", offsetof(aspJob, hToleranceZone), 'A', 0.001, nullptr, false, 0.001, nullptr, "H Tolerance Zone"},
    {4, 'D', "hTolerance", offsetof(aspJob, hTolerance), 'A', 1e-09, nullptr, false, 1e-09, nullptr, "H Tolerance"},
    {4, 'I', "radFit", offsetof(aspJob, radFit), 'A', 5.0, nullptr, false, 5.0, nullptr, "Radius Fit"},
    {4, 'D', "radSliceSizeTol", offsetof(aspJob, radSliceSizeTol), 'A', 3.0, nullptr, false, 3.0, nullptr, "Radial Slice Size Tolerance"},
    {4, 'I', "circPtsGoodThreshold", offsetof(aspJob, circPtsGoodThreshold), 'A', 4.0, nullptr, false, 4.0, nullptr, "Circle Points Good Threshold"},
    {4, 'I', "circPts", offsetof(aspJob, circPts), 'A', 120.0, nullptr, false, 120.0, nullptr, "Circle Points Index"},
    {4, 'I', "hOrderApprox", offsetof(aspJob, hOrderApprox), 'A', 5.0, nullptr, false, 5.0, nullptr, "H Order Approximation"},
    {4, 'D', "vOffsetIndex", offsetof(aspJob, vOffsetIndex), 'A', 0.0, nullptr, false, 0.0, nullptr, "V Offset Index"},
    {4, 'I', "testPlanMode", offsetof(aspJob, testPlanMode), 'A', 1.0, nullptr, false, 1.0, nullptr, "Test Plan Mode"},
    {4, 'I', "zoneFindingMethod", offsetof(aspJob, zoneFindingMethod), 'A', 1.0, nullptr, false, 1.0, nullptr, "Zone Finding Method, 0 for Extrema Search, 1 for Contours"},
    {4, 'I', "computeMagn", offsetof(aspJob, computeMagn), 'A', 1.0, nullptr, false, 1.0, nullptr, "Compute Magnification"},
    {4, 'I', "magnMethod", offsetof(aspJob, magnMethod), 'A', 1.0, nullptr, false, 1.0, nullptr, "Magnification Method, 0 for Double Measurements, 1 for Anchor Points"},
    {4, 'D', "magnDeltaQ", offsetof(aspJob, magnDeltaQ), 'A', 0.0003, nullptr, false, 0.0003, nullptr, "Magnification Delta Q"},
    {4, 'D', "magnDeltaV", offsetof(aspJob, magnDeltaV), 'A', 0.01, nullptr, false, 0.01, nullptr, "Magnification Delta V"},
    {4, 'I', "magnPolynomialOrder", offsetof(aspJob, magnPolynomialOrder), 'A', 2.0, nullptr, false, 2.0, nullptr, "Magnification Polynomial Order"},
    {4, 'I', "magnClippingPasses", offsetof(aspJob, magnClippingPasses), 'A', 3.0, nullptr, false, 3.0, nullptr, "Magnification Clipping Passes"},
    {4, 'D', "magnClippingSigma", offsetof(aspJob, magnClippingSigma), 'A', 2.0, nullptr, false, 2.0, nullptr, "Magnification Clipping Sigma"},
    {4, 'I', "magnSamplingWindow", offsetof(aspJob, magnSamplingWindow), 'A', 50.0, nullptr, false, 50.0, nullptr, "Magnification Sampling Window"},
    {4, 'D', "reconSlopeLimit", offsetof(aspJob, reconSlopeLimit), 'A', 0.3, nullptr, false, 0.3, nullptr, "Reconstruction Slope Limit"},
    {4, 'D', "reconSlopeFilter", offsetof(aspJob, reconSlopeFilter), 'A', 0.5, nullptr, false, 0.5, nullptr, "Reconstruction Slope Filter"},
    {4, 'I', "reconSurfaceSizeMode", offsetof(aspJob, reconSurfaceSizeMode), '-', 0.0, nullptr, false, 0.0, nullptr, "Reconstruction Surface Size Mode, 0 for Auto, 1 for Manual"},
    {4, 'I', "reconSurfaceSizeX", offsetof(aspJob, reconSurfaceSizeX), '-', 0.0, nullptr, false, 999.0, nullptr, "Reconstruction Surface Size X, pix"},
    {4, 'I', "reconSurfaceSizeY", offsetof(aspJob, reconSurfaceSizeY), '-', 0.0, nullptr, false, 999.0, nullptr, "Reconstruction Surface Size Y, pix"},
    {4, 'I', "computeSuperposition", offsetof(aspJob, computeSuperposition), 'A', 0.0, nullptr, false, 0.0, nullptr, "Compute Superposition"},
    {5, 'I', "alignType", offsetof(aspJob, alignType), 'B', 2.0, nullptr, false, 2.0, nullptr, "Alignment Type, 1, 2 or 3"},
    {5, 'I', "alignRetries", offsetof(aspJob, alignRetries), 'B', 3.0, nullptr, false, 3.0, nullptr, "Alignment Retries"},
    {5, 'I', "radSlicePointsAlg", offsetof(aspJob, radSlicePointsAlg), 'A', 200.0, nullptr, false, 200.0, nullptr, "Radial Slice Points used for alignment"},
    {5, 'I', "tuneZero", offsetof(aspJob, tuneZero), 'B', 0.0, nullptr, false, 0.0, nullptr, "Tune Zero, 0 or 1"},
    {5, 'I', "tuneZeroZones", offsetof(aspJob, tuneZeroZones), 'B', 4.0, nullptr, false, 4.0, nullptr, "Tune Zero Zones"},
    {5, 'D', "2ZoneTolerance", offsetof(aspJob, twoZoneTolerance), 'B', 0.01, nullptr, false, 0.01, nullptr, "Alignment Type 1 tolerance, deg"},
    {5, 'D', "3ZoneTolerance", offsetof(aspJob, threeZoneTolerance), 'B', 0.1, nullptr, false, 0.1, nullptr, "Alignment Type 2 tolerance, deg"},
    {5, 'I', "tuneZeroZoneUpdates", offsetof(aspJob, tuneZeroZoneUpdates), 'B', 0.0, nullptr, false, 0.0, nullptr, "Tune Zero Zone Updates, 0 or 1"},
    {5, 'I', "tuneZeroRetries", offsetof(aspJob, tuneZeroRetries), 'B', 3.0, nullptr, false, 3.0, nullptr, "Tune Zero Retries"},
    {5, 'D', "tuneZeroTolerance", offsetof(aspJob, tuneZeroTolerance), 'B', 0.1, nullptr, false, 0.1, nullptr, "Tune Zero Tolerance, um"},
    {5, 'I', "alignZone1", offsetof(aspJob, alignZone1), 'B', 1.0, nullptr, false, 1.0, nullptr, "Align Zone 1"},
    {5, 'I', "alignZone2", offsetof(aspJob, alignZone2), 'B', 1.0, nullptr, false, 1.0, nullptr, "Align Zone 2"},
    {5, 'I', "alignZone3", offsetof(aspJob, alignZone3), 'B', 1.0, nullptr, false, 1.0, nullptr, "Align Zone 3"},
    {6, 'I', "NumRegions", offsetof(aspJob, multiRegion.NumRegions), 'E', 0.0, nullptr, false, 0.0, nullptr, "Number of Regions"},
    {6, 'I', "focusRegion", offsetof(aspJob, multiRegion.focusRegion), 'E', -1.0, nullptr, false, -1.0, nullptr, "Focus Region, 1 to 5, or -1 for none"},
    {6, 'D', "regionHmargin", offsetof(aspJob, multiRegion.regionHmargin), 'E', 0.0, nullptr, false, 0.0, nullptr, "Region H Margin, mm"},
    {6, 'I', "joinRegions", offsetof(aspJob, multiRegion.joinRegions), 'E', 1.0, nullptr, false, 1.0, nullptr, "Join Regions, 0 or 1"},
    {6, 'D', "H(1)", offsetof(aspJob, multiRegion.regions[0].H), 'E', 0.0, nullptr, false, 0.0, nullptr, "Outer H, mm"},
    {6, 'D', "H(2)", offsetof(aspJob, multiRegion.regions[1].H), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "H(3)", offsetof(aspJob, multiRegion.regions[2].H), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "H(4)", offsetof(aspJob, multiRegion.regions[3].H), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "H(5)", offsetof(aspJob, multiRegion.regions[4].H), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "R0(1)", offsetof(aspJob, multiRegion.regions[0].R0), 'E', 0.0, nullptr, false, 0.0, nullptr, "R0 Radius, mm"},
    {6, 'D', "R0(2)", offsetof(aspJob, multiRegion.regions[1].R0), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "R0(3)", offsetof(aspJob, multiRegion.regions[2].R0), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "R0(4)", offsetof(aspJob, multiRegion.regions[3].R0), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "R0(5)", offsetof(aspJob, multiRegion.regions[4].R0), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "K(1)", offsetof(aspJob, multiRegion.regions[0].K), 'E', 0.0, nullptr, false, 0.0, nullptr, "Conic constant K"},
    {6, 'D', "K(2)", offsetof(aspJob, multiRegion.regions[1].K), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "K(3)", offsetof(aspJob, multiRegion.regions[2].K), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "K(4)", offsetof(aspJob, multiRegion.regions[3].K), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {6, 'D', "K(5)", offsetof(aspJob, multiRegion.regions[4].K), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {7, 'I', "focusRegion", offsetof(aspJob, kinoform.focusRegion), 'E', -1.0, nullptr, false, -1.0, nullptr, "Focus region or -1 for none"},
    {7, 'D', "regionHmargin", offsetof(aspJob, kinoform.regionHmargin), 'E', 0.0, nullptr, false, 0.0, nullptr, "Region H Margin, mm"},
    {7, 'I', "joinRegions", offsetof(aspJob, kinoform.joinRegions), 'E', 1.0, nullptr, false, 1.0, nullptr, "Join Regions, 0 or 1"},
    {7, 'D', "stepHeight", offsetof(aspJob, kinoform.stepHeight), 'E', 0.0, nullptr, false, 0.0, nullptr, "Step Height, signed, mm"},
    {7, 'T', "grooveInfoFn", offsetof(aspJob, kinoform.grooveInfoFn), 'E', 0, "", false, 0, "", "Groove Info File"},
    {7, 'D', "D2", offsetof(aspJob, kinoform.D[2]), 'E', 0.0, nullptr, false, 0.0, nullptr, "Diffractive equation coefficients, mm"},
    {7, 'D', "D4", offsetof(aspJob, kinoform.D[4]), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {7, 'D', "D6", offsetof(aspJob, kinoform.D[6]), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {7, 'D', "D8", offsetof(aspJob, kinoform.D[8]), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {7, 'D', "D10", offsetof(aspJob, kinoform.D[10]), 'E', 0.0, nullptr, false, 0.0, nullptr, ""},
    {2, 'D', "wvlenFracZeroPos", offsetof(aspJob, zoneSlopeLimit), '-', 0.0, nullptr, false, 0.0, nullptr, "Old name for Zone Slope Limit"},
    {2, 'I', "r0_optimization", offsetof(aspJob, optimizations), '-', 0.0, nullptr, false, 0.0, nullptr, ""},
};
// Also the upper bound for key ids in the asp_ini functions.
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);
// Makes whoever adds or removes a row stop here. The check sees the count and not the order: a new
// row must go before the two old keys, or the two constants below name the wrong rows.
static_assert(kKeyCount == 141);
// Loops that stop before kOldSlopeKey cover exactly the keys that are written. The two old rows
// share their members with zoneSlopeLimit and optimizations, so visiting them too would handle
// those members twice.
constexpr int kOldSlopeKey = kKeyCount - 2, kOldOptimizationKey = kKeyCount - 1;

// The section is part of the search because key names repeat: focusRegion stands in both
// Multi-Region and Kinoform. The match is exact, including case. The result of -1 is not tested by
// the readers below, so the names they pass must be in the table.
int key_id(int section, const char* key) {
  for (int i = 0; i < kKeyCount; ++i)
    if (kKeys[i].section == section && std::strcmp(kKeys[i].key, key) == 0) return i;
  return -1;
}

// T has to agree with the row's type letter: char for T, double for D, int32_t for I. For text the
// result points at the first character of the array.
template <typename T>
T* member(aspJob* job, const Key& k) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(job) + k.offset);
}
template <typename T>
const T* member(const aspJob* job, const Key& k) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(job) + k.offset);
}

// Cuts longer text to kAspText - 1 characters and ends it with a zero; out must have room for
// kAspText bytes.
void copy_text(char* out, const char* text) { std::snprintf(out, kAspText, "%s", text); }

void store_missing(aspJob* job, const Key& k) {
  if (k.type == 'T') copy_text(member<char>(job, k), k.missingText);
  else if (k.type == 'D') *member<double>(job, k) = k.missing;
  else *member<int32_t>(job, k) = int32_t(k.missing);
}

// Reads one key into its member: 0, or the reader's error (the member then holds what the
// reader leaves: unset, 0 or empty).
int read_key(const CIniFile* ini, int id, aspJob* job, char* message) {
  // The id is used as an index without a check, before the asp_ini functions test its range.
  const Key& k = kKeys[id];
  const char* section = kSections[k.section];
  if (k.type == 'T') {
    int e = asp_ini_get_str_val(ini, id, section, member<char>(job, k), message);
    // An empty text is written as two double quotes. The file names read as empty when their
    // value only begins with them.
    char* t = member<char>(job, k);
    // For these three keys a value of two double quotes followed by more text still reads as
    // empty. For the other texts, such as title, the same value is kept whole.
    const bool fileName = std::strcmp(k.key, "settings") == 0 || std::strcmp(k.key, "magnProfile") == 0 ||
                          std::strcmp(k.key, "grooveInfoFn") == 0;
    if (!e && (fileName ? std::strncmp(t, "\"\"", 2) == 0 : std::strcmp(t, "\"\"") == 0)) t[0] = 0;
    return e;
  }
  if (k.type == 'D') return asp_ini_get_dbl_val(ini, id, section, member<double>(job, k), message);
  return asp_ini_get_int_val(ini, id, section, member<int32_t>(job, k), message);
}

// A key read with its missing value; a required key's failure ends the section.
int read_or_default(const CIniFile* ini, int id, aspJob* job, char* message) {
  // On an optional key that is missing, message may still hold the text of the failed read
  // although the result is 0. Callers must go by the return value, not by whether message is
  // empty.
  int e = read_key(ini, id, job, message);
  if (!e) return 0;
  if (kKeys[id].required) return e;
  store_missing(job, kKeys[id]);
  return 0;
}

int read_general(const CIniFile* ini, aspJob* job, char* message) {
  // The first failing key in this order is the one reported, so a file without partDiam and title
  // names partDiam. clearApertureDiam has to stay ahead of testOuterDiam, which falls back on it.
  static const char* const order[] = {
      "focusZone", "zoomMagn", "zLoadPosition", "zCatsEyePosition", "surfErrDir", "partDiam",
      "clearApertureDiam", "testInnerDiam", "testOuterDiam", "referenceDiam", "catsEyeOffset",
      "apertureConverter", "transmissionSphere", "tsRadius", "shape", "partNum", "comment",
      "title"};
  for (const char* key : order) {
    int id = key_id(kGeneral, key);
    if (std::strcmp(key, "testOuterDiam") == 0) {
      // A missing outer diameter takes the clear aperture and not the row's missing value: with
      // clearApertureDiam = 48 and no testOuterDiam, the test runs out to 48 instead of 0.
      if (read_key(ini, id, job, message)) job->testOuterDiam = job->clearApertureDiam;
      continue;
    }
    if (int e = read_or_default(ini, id, job, message)) return e;
  }
  return 0;
}

int read_equation(const CIniFile* ini, aspJob* job, char* message) {
  static const char* const tail[] = {"highestOrder", "constant", "R0", "displayUnits"};
  // All nineteen coefficients are required, even those above highestOrder, so a file that stops at
  // C10 fails on C11.
  for (int n = 2; n <= 20; ++n) {
    char key[8];
    std::snprintf(key, sizeof key, "C%d", n);
    if (int e = read_or_default(ini, key_id(kEquation, key), job, message)) return e;
  }
  for (const char* key : tail)
    if (int e = read_or_default(ini, key_id(kEquation, key), job, message)) return e;
  // The coefficients end at C20: a higher index would name coefficients the job does not have.
  if (job->equation.highestOrder > 20) {
    if (message)
      std::snprintf(message, 512, "asp_load_job_file failed: section=Equation token=highestOrder value=%d above 20",
                    int(job->equation.highestOrder));
    // The job already holds the coefficients and the refused highestOrder at this point; the
    // caller must not go on with it after the error.
    return ERR_ASPHERE_READING_JOB_FILE_VALUE;
  }
  return 0;
}

int read_misc(const CIniFile* ini, aspJob* job, char* message) {
  for (const char* key : {"magnProfile", "settings", "testplanfile"})
    if (int e = read_or_default(ini, key_id(kMisc, key), job, message)) return e;
  int32_t old = 0;
  // The old key wins over the two new ones when a file has both. It is read into a local since one
  // old number stands for two members: 3 becomes optimizations 1 (R0) with optimizationMode 2 (Y
  // slice), and 0 or anything above 3 turns both off.
  if (asp_ini_get_int_val(ini, kOldOptimizationKey, kSections[kMisc], &old, message) == 0) {
    job->optimizations = (old >= 1 && old <= 3) ? 1 : 0;
    job->optimizationMode = (old >= 1 && old <= 3) ? old - 1 : 0;
  } else if (read_key(ini, key_id(kMisc, "optimizations"), job, message) == 0) {
    // The result can be ignored: optimizationMode is not a required key, so a failed read stores 0
    // and reports success.
    read_or_default(ini, key_id(kMisc, "optimizationMode"), job, message);
  } else {
    // Without the optimizations key the mode is not looked at, even if the file has one.
    job->optimizations = 0;
    job->optimizationMode = 0;
  }
  for (const char* key : {"dispZoneAcqWarning", "dispZoneUpdates", "diagOpts", "minAreaCoef",
                          "imageDiam"})
    if (int e = read_or_default(ini, key_id(kMisc, key), job, message)) return e;
  // The old name is tried first and read_key stores it straight into zoneSlopeLimit. The current
  // name is needed, and required, just when the old one is absent.
  if (read_key(ini, kOldSlopeKey, job, message))
    if (int e = read_or_default(ini, key_id(kMisc, "zoneSlopeLimit"), job, message)) return e;
  for (const char* key : {"vertexRadius", "nCoeffPolynomials", "radialSlicePos",
                          "minComaZoneWidth", "preserveComa"})
    if (int e = read_or_default(ini, key_id(kMisc, key), job, message)) return e;
  return 0;
}

}  // namespace

// Both other setters end here, so the range checks and the form of an empty value are kept in one
// place. The key gives the name and the comment, while the section is taken from the caller and is
// not compared with the row's own.
int asp_ini_set_str_val(CIniFile* ini, int key, const char* section, const char* text,
                        bool with_comment) {
  if (key < 0 || key >= kKeyCount) return ERR_ASPHERE_INVALID_JOB_KEY;
  if (!section || !*section) return ERR_ASPHERE_INVALID_JOB_SECTION;
  if (!text) return ERR_ASPHERE_INVALID_JOB_VAL;
  // The reader takes an empty value for a missing key, so empty text is stored as two double
  // quotes. Otherwise an empty title, which is a required key, would make the saved file
  // unreadable.
  ini->setValue(kKeys[key].key, *text ? text : "\"\"", section);
  if (with_comment && *kKeys[key].comment)
    ini->setEntryComment(std::string("# ") + kKeys[key].comment + "\n", kKeys[key].key, section);
  return 0;
}

int asp_ini_set_dbl_val(CIniFile* ini, int key, const char* section, double value,
                        bool with_comment) {
  char text[64] = "\"\"";
  // Eighteen significant digits are more than the 17 a double needs to come back unchanged. The
  // longest result, with sign, point and exponent, is about 25 characters, well within the buffer.
  if (value != kUnset) std::snprintf(text, sizeof text, "%.18g", value);
  return asp_ini_set_str_val(ini, key, section, text, with_comment);
}

int asp_ini_set_int_val(CIniFile* ini, int key, const char* section, int32_t value,
                        bool with_comment) {
  // Room enough for -2147483648, which takes 11 characters and the closing zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return asp_ini_set_str_val(ini, key, section, text, with_comment);
}

// The base of the other two getters. out must hold kAspText bytes and message, when given, 512.
// Both are emptied first, so even after a bad key id the caller finds an empty string and not old
// text.
int asp_ini_get_str_val(const CIniFile* ini, int key, const char* section, char* out,
                        char* message) {
  if (message) message[0] = 0;
  out[0] = 0;
  if (key < 0 || key >= kKeyCount) return ERR_ASPHERE_INVALID_JOB_KEY;
  if (!section) return ERR_ASPHERE_INVALID_JOB_SECTION;
  std::string v = ini->getValue(kKeys[key].key, section);
  // getValue's empty result covers a key that is absent and one with nothing after it; both count
  // as missing.
  if (!v.empty()) {
    copy_text(out, v.c_str());
    return 0;
  }
  if (message)
    std::snprintf(message, 512, "%s failed: section=%s token=%s", "asp_ini_get_str_val", section,
                  kKeys[key].key);
  return ERR_ASPHERE_READING_JOB_FILE_VALUE;
}

int asp_ini_get_dbl_val(const CIniFile* ini, int key, const char* section, double* out,
                        char* message) {
  *out = kUnset;
  char text[kAspText];
  if (int e = asp_ini_get_str_val(ini, key, section, text, message)) return e;
  // A leading double quote means "no value" and leaves kUnset, so what asp_ini_set_dbl_val wrote
  // for an unset member comes back unset. Text that is no number at all gives 0 from strtod,
  // without an error.
  if (text[0] != '"') *out = std::strtod(text, nullptr);
  return 0;
}

int asp_ini_get_int_val(const CIniFile* ini, int key, const char* section, int32_t* out,
                        char* message) {
  *out = 0;
  char text[kAspText];
  if (int e = asp_ini_get_str_val(ini, key, section, text, message)) return e;
  // Reads decimal digits up to the first other character, so "3.7" gives 3. A value in double
  // quotes leaves the 0 set above.
  if (text[0] != '"') *out = int32_t(std::strtol(text, nullptr, 10));
  return 0;
}

int asp_write_job_section(CIniFile* ini, int section, const aspJob* job) {
  // An unknown section number counts as success with nothing written, as it does in
  // asp_read_job_section.
  if (section < 0 || section >= kSectionCount) return 0;
  const char* name = kSections[section];
  if (section != kAdvanced) ini->appendSection(name);
  // setValue puts each new key right after the section line: the last key goes first.
  for (int id = kOldSlopeKey - 1; id >= 0; --id) {
    // The loop starts below the two old keys, which is why they are read but do not appear in a
    // saved file.
    const Key& k = kKeys[id];
    if (k.section != section) continue;
    // The type letter picks both the setter and the cast. A double or integer is passed by value,
    // a text as a pointer into the job.
    int e = k.type == 'T'   ? asp_ini_set_str_val(ini, id, name, member<char>(job, k), true)
            : k.type == 'D' ? asp_ini_set_dbl_val(ini, id, name, *member<double>(job, k), true)
                            : asp_ini_set_int_val(ini, id, name, *member<int32_t>(job, k), true);
    if (e) return e;
  }
  return 0;
}

int asp_read_job_section(const CIniFile* ini, int section, aspJob* job, char* message) {
  // The first three sections have readers of their own because of old keys, fallbacks and range
  // checks; the others need no more than a walk over their rows.
  switch (section) {
    case kGeneral: return read_general(ini, job, message);
    case kEquation: return read_equation(ini, job, message);
    case kMisc: return read_misc(ini, job, message);
    case kSag:
      // The H keys are required, so the first missing one ends the section. With H1 and H2 in the
      // file, reading stops at H3, and H4 and H5 would keep values from an earlier job without
      // this reset.
      for (double& h : job->H) h = kUnset;
      [[fallthrough]];
    case kAdvanced:
    case kAlignment:
    case kMultiRegion:
    case kKinoform:
      // Rows run in file order here, unlike the writer's loop, so a failure leaves the earlier
      // rows of the section filled.
      for (int id = 0; id < kOldSlopeKey; ++id) {
        if (kKeys[id].section != section) continue;
        if (int e = read_or_default(ini, id, job, message)) return e;
      }
      // Caps the order at 4: a file with 6 gives 4. The key stands in Advanced, but the cap runs
      // after any of these five sections that was read to its end.
      if (job->magnPolynomialOrder > 4) job->magnPolynomialOrder = 4;
      return 0;
    default:
      return 0;
  }
}

int asp_save_job_file(const aspJob* job, const char* path) {
  // snprintf writes the decimal mark of the current numeric locale, and strtod expects the same
  // one. Code that calls the section functions directly must see to it that the mark is a point,
  // or its numbers will not match files saved here.
  CNumericLocale c_locale;
  CIniFile ini;
  char stamp[40];
  u_timestamp(stamp);
  if (!path || !*path) return ERR_ASPHERE_INVALID_JOB_FILE;
  // A text holding "[" or a line break would read back as a section line of its own.
  for (int id = 0; id < kOldSlopeKey; ++id)
    if (kKeys[id].type == 'T' && std::strpbrk(member<char>(job, kKeys[id]), "[\r\n"))
      return ERR_ASPHERE_INVALID_JOB_VAL;
  // All sections are built in memory first. A failure up to here returns before save, so a file
  // already at the path is left as it was.
  for (int s = 0; s < kSectionCount; ++s)
    if (int e = asp_write_job_section(&ini, s, job)) return e;
  // The stamp has a section of its own, outside kKeys, and loading does not read it back.
  ini.setValue("TimeStamp", stamp, "TimeStamp");
  return ini.save(path) ? 0 : ERR_ASPHERE_CANT_CREATE_JOB_FILE;
}

int asp_load_job_file(aspJob* job, const char* path, char* message) {
  CNumericLocale c_locale;
  // Emptied before the load, so a file that is merely missing returns its error with an empty
  // message.
  if (message) message[0] = 0;
  CIniFile ini;
  std::string why;
  bool refused = false;
  if (!ini.load(path, &why, &refused)) {
    // A file that is there but no job file (a FIFO, a device, a huge file) is named with why; a
    // missing one says enough by the error alone.
    if (message && refused) std::snprintf(message, 512, "asp_load_job_file: cannot read \"%s\": %s", path, why.c_str());
    return ERR_CANT_READ_FILE;
  }
  // The job is filled in place, section by section. An error here leaves it partly overwritten, so
  // a caller that wants to keep its old job should load into a second one and copy it on success.
  for (int s : {kGeneral, kEquation, kMisc})
    if (int e = asp_read_job_section(&ini, s, job, message)) return e;
  // The later sections are optional: one that is missing or unreadable keeps its defaults.
  for (int s : {kSag, kAdvanced, kAlignment, kMultiRegion, kKinoform})
    (void)asp_read_job_section(&ini, s, job, message);
  return 0;
}

void asp_set_defaults(aspJob* job, bool equation, bool basic) {
  // The table covers C2 to C20 and the even D2 to D10. The arrays are cleared as a whole so that
  // elements without a row, such as C[0] or D[3], are zero as well.
  if (equation) {
    for (double& c : job->equation.C) c = 0.0;
    for (double& d : job->kinoform.D) d = 0.0;
    for (aspRegion& r : job->multiRegion.regions) r = {0.0, 0.0, 0.0};
  }
  for (int id = 0; id < kOldSlopeKey; ++id) {
    const Key& k = kKeys[id];
    // Rows of group '-', such as tsRadius, keep the value they have whatever the flags. With
    // equation false and basic true, groups A and B are reset and the surface equation, sag table,
    // regions and kinoform stay as they are.
    bool set = k.group == 'A' || (k.group == 'B' && basic) || (k.group == 'E' && equation);
    if (!set) continue;
    if (k.type == 'T') copy_text(member<char>(job, k), k.defText);
    else if (k.type == 'D') *member<double>(job, k) = k.def;
    else *member<int32_t>(job, k) = int32_t(k.def);
  }
}

// Gives the height of the surface at distance h from the axis: the conic term plus the power
// series in h. Returns 0 with the result in sag, or 1 with sag left at kUnset when the equation
// has no value there.
int asp_calc_sag(const aspEquation* eq, double h, double* sag) {
  *sag = kUnset;
  // Refuses a radius of 0, which would divide by zero, and a radius or conic constant that is
  // unset. A negative radius is accepted and turns the sign of the conic term.
  if (eq->R0 == 0 || eq->R0 >= DBL_MAX || eq->constant >= DBL_MAX) return 1;
  double c = 1 / eq->R0;
  // The term under the root. For a sphere with R0 = 100 and K = 0, h = 10 gives 1 - 0.0001 * 100 =
  // 0.99; h = 101 gives -0.0201, a point beyond the sphere's edge.
  double s = 1 - (eq->constant + 1) * c * c * h * h;
  // Written as !(s >= 0) so that a NaN is refused along with negative values; "s < 0" would let it
  // through.
  if (s >= DBL_MAX || !(s >= 0)) return 1;
  // With R0 = 100, K = 0, C2 = 0 and h = 10 this is 0.01 / 1.994987 * 100 = 0.501256, equal to 100
  // - sqrt(9900). With K = -1 the root is 1 and the result 0.5. C2 is added whatever highestOrder
  // says.
  double v = (c / (1 + std::sqrt(s)) + eq->C[2]) * h * h;
  double hn = h * h;
  // hn enters as h squared and is raised by one power before use, so C[3] meets h cubed. Odd
  // powers make the result depend on the sign of h. The bound of 20 keeps the index inside the
  // coefficients for an equation that did not come through read_equation.
  for (int n = 3; n <= eq->highestOrder && n <= 20; ++n) {
    hn *= h;
    v += eq->C[n] * hn;
  }
  *sag = v;
  return 0;
}
