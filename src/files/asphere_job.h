// The asphere job file: the test plan of an aspheric part as an INI-style text (".asj"), its
// defaults, and the sag of the job's surface.
#pragma once
#include <cstdint>

class CIniFile;

constexpr int kAspText = 512;
constexpr int kAspRegions = 5;

struct aspEquation {
  char displayUnits[kAspText];
  double R0;
  double constant;
  int32_t highestOrder;
  double C[21];
};

struct aspRegion {
  double H, R0, K;
};

struct aspMultiRegion {
  int32_t NumRegions;
  int32_t focusRegion;
  double regionHmargin;
  int32_t joinRegions;
  aspRegion regions[kAspRegions];
};

struct aspKinoform {
  int32_t focusRegion;
  double regionHmargin;
  int32_t joinRegions;
  double stepHeight;
  char grooveInfoFn[kAspText];
  double D[11];
};

struct aspJob {
  char title[kAspText], comment[kAspText], partNum[kAspText], testplanfile[kAspText],
      settings[kAspText], magnProfile[kAspText];
  int32_t shape, surfErrDir;
  double tsRadius;
  char transmissionSphere[kAspText], apertureConverter[kAspText];
  double partDiam, clearApertureDiam, testInnerDiam, testOuterDiam, referenceDiam, catsEyeOffset,
      zoomMagn;
  int32_t focusZone;
  double zLoadPosition, zCatsEyePosition;
  int32_t alignType, alignZone1, alignZone2, alignZone3, tuneZero, tuneZeroZones;
  double tuneZeroTolerance;
  int32_t tuneZeroRetries, tuneZeroZoneUpdates;
  double twoZoneTolerance, threeZoneTolerance;
  int32_t alignRetries, radSlicePointsAlg;
  aspEquation equation;
  aspMultiRegion multiRegion;
  aspKinoform kinoform;
  int32_t preserveComa, minComaZoneWidth, radialSlicePos, nCoeffPolynomials, vertexRadius;
  double zoneSlopeLimit;
  int32_t imageDiam, minAreaCoef, diagOpts, optimizations, optimizationMode, dispZoneAcqWarning,
      dispZoneUpdates;
  double H[5];
  int32_t testPlanMode, zoneFindingMethod;
  double vOffsetIndex;
  int32_t hOrderApprox, circPts, circPtsGoodThreshold;
  double radSliceSizeTol;
  int32_t radFit;
  double hTolerance, hToleranceZone, radZoneErrTolPix, histThreshold, histThresholdVertex,
      dhMinCoeff;
  int32_t vertexMinPixels;
  double dpFractMax;
  int32_t nZonesSuper, maxIterHofHPix;
  double modulationCoeff, vMin, vertexUncertLimit;
  int32_t computeMagn, magnMethod;
  double magnDeltaQ, magnDeltaV;
  int32_t magnPolynomialOrder, magnClippingPasses;
  double magnClippingSigma;
  int32_t magnSamplingWindow;
  double reconSlopeLimit, reconSlopeFilter;
  int32_t reconSurfaceSizeMode, reconSurfaceSizeX, reconSurfaceSizeY, computeSuperposition;
};

// Saving answers ERR_ASPHERE_INVALID_JOB_VAL, writing nothing, when a text holds "[" or a line
// break (it would read back as a section line). Loading refuses a highestOrder above 20 like a
// value that cannot be read. message: at least 512 characters; it holds the message of the key
// that failed.
[[nodiscard]] int asp_save_job_file(const aspJob* job, const char* path);
[[nodiscard]] int asp_load_job_file(aspJob* job, const char* path, char* message);
void asp_set_defaults(aspJob* job, bool equation, bool basic);
// 0 and the sag at height h, or 1 (sag unset) when the equation has none there.
int asp_calc_sag(const aspEquation* eq, double h, double* sag);

[[nodiscard]] int asp_write_job_section(CIniFile* ini, int section, const aspJob* job);
[[nodiscard]] int asp_read_job_section(const CIniFile* ini, int section, aspJob* job, char* message);

[[nodiscard]] int asp_ini_set_str_val(CIniFile* ini, int key, const char* section, const char* text,
                        bool with_comment);
int asp_ini_set_dbl_val(CIniFile* ini, int key, const char* section, double value,
                        bool with_comment);
int asp_ini_set_int_val(CIniFile* ini, int key, const char* section, int32_t value,
                        bool with_comment);
[[nodiscard]] int asp_ini_get_str_val(const CIniFile* ini, int key, const char* section, char* out,
                        char* message);
[[nodiscard]] int asp_ini_get_dbl_val(const CIniFile* ini, int key, const char* section, double* out,
                        char* message);
[[nodiscard]] int asp_ini_get_int_val(const CIniFile* ini, int key, const char* section, int32_t* out,
                        char* message);
