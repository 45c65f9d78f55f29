/*
 * Keeps an asphere job in two forms: a record, job_, whose lengths are in millimetres, and a tree
 * of parameter cells that shows the equation in the units the user picks. build() makes the cells
 * from tables, updateStructFromParamCells() copies cells to record and
 * updateParamCellsFromStruct() copies back, both converting by the current equation units. A
 * changed cell arrives in updateBecause(), which reactions_ switches off while the record is
 * poured into the cells. Saving and the user's calculations refresh the record first; loading
 * replaces it and then refills the cells.
 */
#include "applications/interferometer/asphere_job_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "instrument/rqi/rqi_tables.h"
#include "app/script/app_script_runners.h"
#include "model/file_name_text.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "units/unit_table.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/params/time_pc.h"

// The selectors listed here are the ones build() gives to the buttons and the file operations give
// to the file manager. They are looked up by name at run time, so a renamed method needs its
// string changed here and where it is sent.
TS_CLASS(AsphereJobDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("configClass", configClass),
         TS_OP("userLoadAspJob", userLoadAspJob), TS_OP("userSaveAspJob", userSaveAspJob),
         TS_OP("userCloseWindow", userCloseWindow), TS_OP("clearAllPCs", clearAllPCs),
         TS_OP("clearEquationValues", clearEquationValues), TS_OP("restoreBasicDefaults", restoreBasicDefaults),
         TS_OP("restoreAdvancedDefaults", restoreAdvancedDefaults), TS_OP("userCalcSagTable", userCalcSagTable),
         TS_OP("userCalcMultiRegionPistonValues", userCalcMultiRegionPistonValues),
         TS_OP("loadAspJobFile:", loadAspJobFile), TS_OP("saveAspJobFile:", saveAspJobFile));

namespace {

// These are keys of the unit table. kMm equals the key of "Millimeters (mm)" in the equation units
// menu, so a selected key can go straight into conversion().
constexpr int32_t kMm = 19, kPixelUnits = 101, kDegreeUnits = 33;
constexpr int kAspJobFileType = 35;
constexpr int kMsgCannotReadFile = 1361, kMsgOutOfMemory = 809;
constexpr const char* kSettingsNotLoaded =
    " Asphere job file was loaded but the associated settings file could not be loaded. ";
constexpr const char* kBracketText = " Asphere job texts cannot contain \"[\" or line breaks. ";
constexpr const char* kAskClearEquation = " Do you want to clear the asphere job equation values? ";
constexpr const char* kAskRestoreJob = " Do you want to restore the asphere job controls to default values? ";
constexpr const char* kAskRestoreAdvanced =
    " Do you want to restore the asphere job advanced controls to default values? ";

int ask_dialog(const char* question) { return Dialog::decideWarningSTR(nullptr, question); }
void warn_user(const char* text) {
  if (interactiveMode == 1) Dialog::confirmWarningSTR(nullptr, text);
  else tb_printf("%s\n", text);
}

// One numeric cell of the tables: units 'm' millimetres, 'p' pixels, 'd' degrees, 0 none; limits
// NaN where none are set; width -1 where the cell keeps its own.
struct NumRow {
  const char* label;
  const char* ident;
  char units;
  // init is set even where it is kNone, and such rows also have none set. A NaN in lo alone
  // switches both limits off, since hi is read only after lo has been tested.
  double init, lo, hi;
  // Lets the cell stand without a value. The copy to the record must then translate kNoValue into
  // whatever the record uses for "none".
  bool none;
  int width, prec;
  // Hidden cells get menu key 0 unless diagnostics are enabled. They are still created and still
  // take part in both copies, so their defaults reach the job file.
  bool hidden;
};
constexpr double kFree = NAN;
constexpr double kNone = kNoValue;

const NumRow kSetupNums1[] = {
    {"Part Diameter:", "P_PART_DIAM", 'm', kNone, 1, 1000, true, -1, -1, false},
    {"Clear Aperture Diameter:", "P_CLEAR_APERT", 'm', kNone, 0, 1000, true, -1, -1, false},
    {"Test Inner Diameter:", "P_TEST_INNER_DIAM", 'm', kNone, 0, 1000, true, -1, -1, false},
    {"Test Outer Diameter:", "P_TEST_OUTER_DIAM", 'm', kNone, 0.1, 1000, true, -1, -1, false},
    {"Reference Diameter:", "P_REFERENCE_DIAM", 'm', kNone, 0.1, 1000, true, -1, -1, false},
    {"Cat's Eye Offset:", "P_CATS_EYE_OFFSET", 'm', kNone, -1000, 1000, true, -1, -1, false},
};
const NumRow kSetupNums2[] = {
    {"TS Radius of Curvature:", "P_TS_RAD_CRV", 'm', 100, 0, 10000, false, -1, -1, false},
    {"Zoom Mag:", "P_ZOOM_MAGN", 0, kNone, 0.5, 6, true, -1, 3, false},
    {"Focus Zone:", "P_FOCUS_ZONE", 0, kNone, 0, 999, true, 3, 0, false},
    {"Z Load Position:", "P_Z_LOAD_POS", 0, 0, -1000, 1000, true, 3, 0, false},
    {"Z Cat's Eye Position:", "P_Z_CATS_EYE_POS", 0, 0, -1000, 1000, true, 3, 0, false},
};
const NumRow kMiscNums[] = {
    {"Min Coma Zone Width:", "P_MIN_COMA_ZONE_WIDTH", 0, 12, 6, 1000, false, -1, -1, false},
    {"Radial Slice Points:", "P_RAD_SLICE_POINTS", 'p', 100, 0, 10000, false, -1, -1, false},
    {"Polynomial Coeffs (Least Square Fit):", "P_NCOEF_POLYNOMIALS", 0, 5, 2, 50, false, 2, 0, false},
    {"Vertex Radial Size:", "P_VERTEX_RADIUS", 'p', 20, 0, 1000, false, -1, -1, false},
    {"Image Diameter:", "P_IMAGE_DIAM", 'p', 980, 0, 10000, false, -1, -1, false},
    {"Minimum Area Coefficients:", "P_MIN_AREA_COEF", 0, 3, 0, 1000, false, 2, 0, false},
};
const NumRow kAdvancedNums[] = {
    {"H Order Approximation:", "P_HORDERAPPRX", 0, 5, -1e6, 1e6, false, -1, -1, true},
    {"Circle Points:", "P_CIRCLEPOINTS", 0, 120, 1, 1000, false, -1, -1, true},
    {"Circle Points Good Threshold:", "P_CIRCPTSGOODTHRES", 0, 4, -1e6, 1e6, false, -1, -1, true},
    {"Radial Slice Size Tolerance:", "P_RADSLICESIZET", 'p', 3, -1e6, 1e6, false, -1, -1, true},
    {"Parobola Fit Size:", "P_PARABFITSIZE", 'p', 5, -1e6, 1e6, false, -1, -1, true},
    {"H Tolerance:", "P_HTOLERANCE", 'm', 1e-9, -1e6, 1e6, false, -1, -1, true},
    {"H Tolerance Zone:", "P_HTOLERANCEZONE", 'm', 0.001, -1e6, 1e6, false, -1, -1, true},
    {"Radial Zone Error Tolerance Pixel:", "P_RADZONEERRTOLPIX", 'p', 100, -1e6, 1e6, false, -1, -1, true},
    {"Histogram Threshold:", "P_HISTTHRESHOLD", 0, 0.3, -1e6, 1e6, false, -1, -1, true},
    {"Histogram Threshold Vertex:", "P_HISTTHRESHOLDVTX", 0, 0.2, -1e6, 1e6, false, -1, -1, true},
    {"DH Min Coefficient:", "P_DHMINCOEFF", 0, 0.1, -1e6, 1e6, false, -1, -1, true},
    {"Vertex Min Pixels:", "P_VERTEXMINPIX", 'p', 7, -1e6, 1e6, false, -1, -1, true},
    {"Vertex Offset:", "P_VERTEXOFFSET", 'm', 0, -1e6, 1e6, false, -1, -1, true},
    {"DP Fract Max:", "P_DPFRACMAX", 0, 0.35, -1e6, 1e6, false, -1, -1, true},
    {"N Zones Super:", "P_NZONESSUPER", 0, -1, -1e6, 1e6, false, -1, -1, true},
    {"Max Iterations H of H Pixel:", "P_MAXITERHOFHPIX", 0, 20, -1e6, 1e6, false, -1, -1, true},
    {"Modulation Coefficients:", "P_MODULATIONCOEFF", 0, 1, -1e6, 1e6, false, -1, -1, true},
    {"V Min:", "P_VMIN", 'm', 0.001, -1e6, 1e6, false, -1, -1, true},
    {"Vertex Uncertainty Limit:", "P_VTX_UNCERT_LIMIT", 0, 2e-6, 0, 1e8, false, -1, -1, true},
};
// build() adds the polynomial order menu between this table and kMagnNums2, so the split between
// the two fixes the order of the cells in the group.
const NumRow kMagnNums[] = {
    {"Magnification Delta Q:", "P_MAGN_DELTA_Q", 'm', 0.0003, 0, 1000, false, -1, -1, false},
    {"Magnification Delta V:", "P_MAGN_DELTA_V", 'm', 0.01, 0.01, 1000, false, -1, -1, false},
};
const NumRow kMagnNums2[] = {
    {"Magnification Clipping Passes:", "P_MAGN_CLIPPING_PASSES", 0, 3, 0, 10, false, -1, -1, true},
    {"Magnification Clipping Sigma:", "P_MAGN_CLIPPING_SIGMA", 0, 2, 0, 4, false, -1, -1, true},
    {"Magnification Sampling Window:", "P_MAGN_SAMPLING_WINDOW", 0, 50, 10, 100, false, -1, -1, true},
    {"Reconstruction Slope Limit:", "P_RECON_SLOPE_LIMIT", 0, 0.3, 0, 1, false, -1, -1, true},
    {"Reconstruction Slope Filter:", "P_RECON_SLOPE_FILTER", 0, 0.5, 0, 1, false, -1, -1, true},
};
const NumRow kReconSizeNums[] = {
    {"Reconstruction Surface Size X:", "P_RECON_SURFACE_SIZE_X", 0, 999, 99, 9999, false, -1, -1, true},
    {"Reconstruction Surface Size Y:", "P_RECON_SURFACE_SIZE_Y", 0, 999, 99, 9999, false, -1, -1, true},
};
const NumRow kAlignNums[] = {
    {"Alignment Radial Slice Points:", "P_ASP_ALIGN_RADIAL_SLICE_PTS", 0, 200, 0, 10000, false, 6, 0, false},
    {"Alignment Retries:", "P_ASP_ALIGNMENT_RETRIES", 0, 3, 0, 100, false, 6, 0, false},
    {"Alignment Zone A:", "P_ASP_ALIGNMENT_ZONE1", 0, 1, 0, 999, false, 6, 0, false},
    {"Alignment Zone B:", "P_ASP_ALIGNMENT_ZONE2", 0, 1, 0, 999, false, 6, 0, false},
    {"Alignment Zone C:", "P_ASP_ALIGNMENT_ZONE3", 0, 1, 0, 999, false, 6, 0, false},
    {"A, C Zones Align Tolerance:", "P_ASP_TWO_ZONE_ALIGN_TOL", 'd', 0.01, 0, 1, false, 6, 0, false},
    {"A, B, C Zones Align Tolerance:", "P_ASP_THREE_ZONE_ALIGN_TOL", 'd', 0.1, 0, 1, false, 6, 0, false},
};
const NumRow kTuneNums[] = {
    {"Tune Zero Zones:", "P_ASP_CONFOCAL", 0, 4, 0, 999, false, 6, 0, false},
    {"Tune Zero Tolerance:", "P_ASP_CONFOCAL_TOLERANCE", 'm', 0.1, 0, 1, false, 6, 0, false},
    {"Tune Zero Retries:", "P_ASP_ALIGNMENT_TUNE_ZERO_RETRIES", 0, 3, 0, 100, false, 6, 0, false},
};

// Record members the cells carry unchanged (internal units are the record's): a double, or an
// integer truncated toward zero on the way in.
struct PlainField {
  const char* ident;
  // Byte offset inside aspJob; field() adds it to the record's address.
  size_t offset;
  // Read only in the loops over kPlainFields. The loops over the other tables fix the member type
  // themselves, so a row placed in the wrong table would be read and written as the wrong type.
  char type;  // 'D' double, 'I' int32, 'T' truncated double
};
// Cells missing from the plan are skipped by both copies, so a row may name one that build()
// leaves out. The 'I' rows belong to cells that are not allowed to be empty, because no substitute
// for kNoValue is made before the cast to an integer. A cell at 12.9 is stored as 12 and shown as
// 12 after the next copy back.
const PlainField kPlainFields[] = {
    {"P_TS_RAD_CRV", offsetof(aspJob, tsRadius), 'D'},
    {"P_Z_LOAD_POS", offsetof(aspJob, zLoadPosition), 'D'},
    {"P_Z_CATS_EYE_POS", offsetof(aspJob, zCatsEyePosition), 'D'},
    {"P_ASP_ALIGNMENT_ZONE1", offsetof(aspJob, alignZone1), 'I'},
    {"P_ASP_ALIGNMENT_ZONE2", offsetof(aspJob, alignZone2), 'I'},
    {"P_ASP_ALIGNMENT_ZONE3", offsetof(aspJob, alignZone3), 'I'},
    {"P_ASP_CONFOCAL", offsetof(aspJob, tuneZeroZones), 'I'},
    {"P_ASP_ALIGNMENT_TUNE_ZERO_RETRIES", offsetof(aspJob, tuneZeroRetries), 'I'},
    {"P_ASP_ALIGNMENT_RETRIES", offsetof(aspJob, alignRetries), 'I'},
    {"P_ASP_ALIGN_RADIAL_SLICE_PTS", offsetof(aspJob, radSlicePointsAlg), 'I'},
    {"P_ASP_CONFOCAL_TOLERANCE", offsetof(aspJob, tuneZeroTolerance), 'D'},
    {"P_ASP_TWO_ZONE_ALIGN_TOL", offsetof(aspJob, twoZoneTolerance), 'D'},
    {"P_ASP_THREE_ZONE_ALIGN_TOL", offsetof(aspJob, threeZoneTolerance), 'D'},
    {"P_ZONE_SLOPE_LIMIT", offsetof(aspJob, zoneSlopeLimit), 'D'},
    {"P_HISTTHRESHOLD", offsetof(aspJob, histThreshold), 'D'},
    {"P_HISTTHRESHOLDVTX", offsetof(aspJob, histThresholdVertex), 'D'},
    {"P_DHMINCOEFF", offsetof(aspJob, dhMinCoeff), 'D'},
    {"P_DPFRACMAX", offsetof(aspJob, dpFractMax), 'D'},
    {"P_MODULATIONCOEFF", offsetof(aspJob, modulationCoeff), 'D'},
    {"P_VTX_UNCERT_LIMIT", offsetof(aspJob, vertexUncertLimit), 'D'},
    {"P_MAGN_CLIPPING_SIGMA", offsetof(aspJob, magnClippingSigma), 'D'},
    {"P_RECON_SLOPE_LIMIT", offsetof(aspJob, reconSlopeLimit), 'D'},
    {"P_RECON_SLOPE_FILTER", offsetof(aspJob, reconSlopeFilter), 'D'},
    {"P_MIN_COMA_ZONE_WIDTH", offsetof(aspJob, minComaZoneWidth), 'I'},
    {"P_NCOEF_POLYNOMIALS", offsetof(aspJob, nCoeffPolynomials), 'I'},
    {"P_MIN_AREA_COEF", offsetof(aspJob, minAreaCoef), 'I'},
    {"P_HORDERAPPRX", offsetof(aspJob, hOrderApprox), 'I'},
    {"P_CIRCLEPOINTS", offsetof(aspJob, circPts), 'I'},
    {"P_CIRCPTSGOODTHRES", offsetof(aspJob, circPtsGoodThreshold), 'I'},
    {"P_NZONESSUPER", offsetof(aspJob, nZonesSuper), 'I'},
    {"P_MAXITERHOFHPIX", offsetof(aspJob, maxIterHofHPix), 'I'},
    {"P_MAGN_CLIPPING_PASSES", offsetof(aspJob, magnClippingPasses), 'I'},
    {"P_MAGN_SAMPLING_WINDOW", offsetof(aspJob, magnSamplingWindow), 'I'},
    {"P_RECON_SURFACE_SIZE_X", offsetof(aspJob, reconSurfaceSizeX), 'I'},
    {"P_RECON_SURFACE_SIZE_Y", offsetof(aspJob, reconSurfaceSizeY), 'I'},
    {"P_RAD_SLICE_POINTS", offsetof(aspJob, radialSlicePos), 'I'},
    {"P_VERTEX_RADIUS", offsetof(aspJob, vertexRadius), 'I'},
    {"P_IMAGE_DIAM", offsetof(aspJob, imageDiam), 'I'},
    {"P_PARABFITSIZE", offsetof(aspJob, radFit), 'I'},
    {"P_VERTEXMINPIX", offsetof(aspJob, vertexMinPixels), 'I'},
    {"P_RADSLICESIZET", offsetof(aspJob, radSliceSizeTol), 'D'},
    {"P_RADZONEERRTOLPIX", offsetof(aspJob, radZoneErrTolPix), 'D'},
    {"P_HTOLERANCE", offsetof(aspJob, hTolerance), 'D'},
    {"P_HTOLERANCEZONE", offsetof(aspJob, hToleranceZone), 'D'},
    {"P_VMIN", offsetof(aspJob, vMin), 'D'},
    {"P_MAGN_DELTA_Q", offsetof(aspJob, magnDeltaQ), 'D'},
    {"P_MAGN_DELTA_V", offsetof(aspJob, magnDeltaV), 'D'},
    {"P_VERTEXOFFSET", offsetof(aspJob, vOffsetIndex), 'T'},
};
// The record stores the selected key, not the position in the menu. The keys written in build()
// are therefore the job's own values: entries may be reordered, but a changed key changes what
// stored jobs mean.
const PlainField kSelectionFields[] = {
    {"P_SURFACE_SHAPE", offsetof(aspJob, shape), 'I'},
    {"P_ASP_SURF_ERR_DIR", offsetof(aspJob, surfErrDir), 'I'},
    {"P_ASP_ALIGNMENT_TYPE", offsetof(aspJob, alignType), 'I'},
    {"P_DIAG_OPTS", offsetof(aspJob, diagOpts), 'I'},
    {"P_OPTIMIZATIONS", offsetof(aspJob, optimizations), 'I'},
    {"P_OPTIMIZATION_MODE", offsetof(aspJob, optimizationMode), 'I'},
    {"P_TEST_PLAN_MODE", offsetof(aspJob, testPlanMode), 'I'},
    {"P_ZONE_FINDING_METHOD", offsetof(aspJob, zoneFindingMethod), 'I'},
    {"P_MAGN_METHOD", offsetof(aspJob, magnMethod), 'I'},
    {"P_MAGN_POLYNOMIAL_ORDER", offsetof(aspJob, magnPolynomialOrder), 'I'},
    {"P_RECON_SURFACE_SIZE_MODE", offsetof(aspJob, reconSurfaceSizeMode), 'I'},
};
const PlainField kBoolFields[] = {
    {"P_TUNE_ZERO", offsetof(aspJob, tuneZero), 'I'},
    {"P_TUNE_ZERO_ZONE_UPDATES", offsetof(aspJob, tuneZeroZoneUpdates), 'I'},
    {"P_PRESERVE_COMA", offsetof(aspJob, preserveComa), 'I'},
    {"P_DISP_ZONE_ACQ_WARNING", offsetof(aspJob, dispZoneAcqWarning), 'I'},
    {"P_DISP_ZONE_UPDATES", offsetof(aspJob, dispZoneUpdates), 'I'},
    {"P_COMPUTE_MAGN", offsetof(aspJob, computeMagn), 'I'},
    {"P_COMPUTE_SUPER", offsetof(aspJob, computeSuperposition), 'I'},
};
// Each of these members is written with a size of kAspText bytes, so a text member of another size
// does not belong here.
const PlainField kTextFields[] = {
    {"P_TITLE", offsetof(aspJob, title), 'S'},
    {"P_COMMENT", offsetof(aspJob, comment), 'S'},
    {"P_PARTNUM", offsetof(aspJob, partNum), 'S'},
    {"P_ASP_TEST_PLAN_FILE", offsetof(aspJob, testplanfile), 'S'},
    {"P_ASP_SETTINGS_FILE", offsetof(aspJob, settings), 'S'},
    {"P_MAGNIFICATION_PROFILE", offsetof(aspJob, magnProfile), 'S'},
};
// Diameters: -1 in the record for none; only a value above 0 is taken back.
const PlainField kDiameterFields[] = {
    {"P_PART_DIAM", offsetof(aspJob, partDiam), 'D'},
    {"P_CLEAR_APERT", offsetof(aspJob, clearApertureDiam), 'D'},
    {"P_TEST_INNER_DIAM", offsetof(aspJob, testInnerDiam), 'D'},
    {"P_TEST_OUTER_DIAM", offsetof(aspJob, testOuterDiam), 'D'},
    {"P_REFERENCE_DIAM", offsetof(aspJob, referenceDiam), 'D'},
};

template <class T>
T& field(aspJob* job, const PlainField& f) {
  // The caller's T has to be the real type of the member at this offset; nothing checks it. For
  // texts T is char, and the address of the result is the start of the array.
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(job) + f.offset);
}

// Gives the factor that takes one unit of from into to: inches to millimetres is 25.4. A missing
// or unsuitable converter also gives 1.0, so the numbers then pass unchanged instead of failing.
double conversion(rt::Object* converter, int32_t from, int32_t to) {
  if (from == to) return 1.0;
  if (!converter || !converter->respondsTo(rt::sel<"convert:from:to:">)) return 1.0;
  return converter->perform(rt::sel<"convert:from:to:">, 1.0, from, to).dbl();
}

// NaN fails both comparisons and so becomes kNoValue too.
double in_range_or_none(double v, double lo, double hi) { return v >= lo && v <= hi ? v : kNoValue; }
double value_or(double v, double none) { return is_no_value(v) ? none : v; }

}  // namespace

// Replaceable like warn, so that a caller without a screen can answer the questions itself. Zero
// means no, and anything else is yes.
int (*AsphereJobDC::decide)(const char* question) = ask_dialog;
void (*AsphereJobDC::warn)(const char* text) = warn_user;

// The plan owns this record. The destructor deletes it, and terminate() may do so earlier, leaving
// a null pointer that the destructor can delete again without effect.
AsphereJobDC::AsphereJobDC() : job_(new aspJob{}) {}
AsphereJobDC::AsphereJobDC(rt::ArchiveInit a) : DataSet(a), job_(new aspJob{}) {}
AsphereJobDC::~AsphereJobDC() { delete job_; }

AsphereJobDC* AsphereJobDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<AsphereJobDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->updateMode(1);
  c->labelSTR("Asphere Job Plan")->identSTR("D_ASPHERE_TEST_PLAN");
  c->reactions_ = 1;
  auto conv = [&](rt::Sel s) { return model && model->respondsTo(s) ? model->perform(s).obj() : nullptr; };
  // The converters and the two application flags have to be known before build(), which picks
  // units and whole groups of cells by them. A model that lacks a converter leaves its pointer
  // null.
  c->height_ = conv(rt::sel<"heightUnitsConverter">);
  c->lateral_ = conv(rt::sel<"lateralUnitsConverter">);
  c->linear_ = conv(rt::sel<"linearUnitsConverter">);
  c->angle_ = conv(rt::sel<"angleUnitsConverter">);
  const rt::Class* mr = rt::class_named("MRAsphereApp");
  const rt::Class* kf = rt::class_named("KinoformAsphereApp");
  // A class that is not registered gives a null pointer here, and the plan is then built without
  // that group.
  c->multiRegion_ = model && mr && model->isKindOf(mr);
  c->kinoform_ = model && kf && model->isKindOf(kf);
  c->build();
  return c;
}

// ---- building

void AsphereJobDC::observe(ParamCell* c) {
  // The qualified call uses the base class's addDependent() even if the cell's class overrides it.
  // Each observed cell is also listed, because terminate() has to withdraw the plan from all of
  // them.
  c->rt::Object::addDependent(this);
  observed_.push_back(c);
}

// The lambdas below make one kind of cell each: they label it, give it its start value, observe it
// and add it to its group. Those that also call keep() make it findable by ident through cell(),
// num() and sel(). Cells whose ident occurs in more than one group, and those used in numbered
// rows, are held in members or arrays instead.
void AsphereJobDC::build() {
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  auto group = [&](const char* label, const char* ident) {
    auto* g = rt::make<MnuPC>();
    g->labelSTR(label)->identSTR(ident);
    return g;
  };
  auto value_cell = [&](ParamCell* c, const char* label, const char* ident, bool hidden) {
    c->labelSTR(label)->identSTR(ident);
    if (hidden && !diag) c->menuKey(0);
    c->dataInvalidWhenFiledIn(1);
  };
  // The unit letter picks the converter: lengths are held in millimetres, lateral sizes in pixels
  // and angles in degrees. Units 0 gives a plain number. The equation's lengths use this last
  // kind, because their units come from P_EQ_UNITS and are converted by this class.
  auto number = [&](MnuPC* g, const NumRow& r) {
    NumPC* n = nullptr;
    if (r.units == 'm') n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMm, linear_);
    else if (r.units == 'p') n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kPixelUnits, lateral_);
    else if (r.units == 'd') n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kDegreeUnits, angle_);
    else n = rt::make<NumPC>();
    value_cell(n, r.label, r.ident, r.hidden);
    if (!std::isnan(r.lo)) n->minNumber(r.lo)->maxNumber(r.hi);
    // Set before observe(), so that the start value is not taken for a change made by the user.
    n->number(r.init);
    if (r.width >= 0) n->defaultWidth(r.width);
    if (r.prec >= 0) n->defaultPrec(r.prec);
    if (r.none) n->hugeAllowed(1);
    observe(n);
    g->addChild(n);
    return n;
  };
  auto keep = [&](ParamCell* c) {
    // A second cell with the same ident would replace the first in this map. That is why
    // P_FOCUS_REGION, P_REGION_H_MARGIN, P_JOIN_REGIONS and the P_COEF cells are not passed
    // through keep().
    cells_[c->identSTR()] = c;
    return c;
  };
  auto numbers = [&](MnuPC* g, const auto& rows) {
    for (const NumRow& r : rows) keep(number(g, r));
  };
  auto selection = [&](MnuPC* g, const char* label, const char* ident, SelPC::Entries entries, int32_t init,
                       bool drop, bool hidden) {
    SelPC* s = SelPC::withEntries(ident, label, entries);
    value_cell(s, label, ident, hidden);
    s->selectionKey(init);
    if (drop) s->dropDownMenu(1);
    observe(s);
    g->addChild(s);
    keep(s);
    return s;
  };
  auto boolean = [&](MnuPC* g, const char* label, const char* ident, int32_t init) {
    auto* b = rt::make<BoolPC>();
    value_cell(b, label, ident, false);
    b->state(init);
    observe(b);
    g->addChild(b);
    keep(b);
    return b;
  };
  auto text = [&](MnuPC* g, const char* label, const char* ident, int32_t capacity, const char* init, bool observed) {
    StrPC* s = StrPC::newCapacity(StrPC::staticClass(), capacity);
    value_cell(s, label, ident, false);
    s->defaultWidth(40);
    s->string(init);
    // The job file's name is the one text that is not observed. setJobFileAttributes() writes it,
    // also from process(), and an observed cell would let that write come back through
    // updateBecause() as a change to the plan.
    if (observed) observe(s);
    g->addChild(s);
    keep(s);
    return s;
  };
  auto names = [&](MnuPC* g, const char* label, const char* ident, int (*list)(std::vector<std::string>*)) {
    auto* s = rt::make<SelPC>();
    value_cell(s, label, ident, false);
    std::vector<std::string> got;
    // Zero means the list was read. On an error or an empty list the menu offers "None" alone, and
    // the code is handed back so that the caller can tell the user about missing tables.
    const int listed = list(&got);
    if (listed == 0 && !got.empty())
      for (size_t i = 0; i < got.size(); ++i) s->addKeyLabelSTR(int32_t(i), got[i].c_str());
    else
      s->addKeyLabelSTR(0, "None");
    s->maxLen(30);
    s->selectionIndex(0);
    observe(s);
    g->addChild(s);
    keep(s);
    return listed;
  };

  MnuPC* op = group("Operator", "P_OPERATOR");
  text(op, "Asphere Job File:", "P_ASPHERE_JOB_FILE", 260, "", false);
  text(op, "Title:", "P_TITLE", 255, "", true);
  text(op, "Comment:", "P_COMMENT", 255, "", true);
  text(op, "Part Number:", "P_PARTNUM", 255, "", true);
  addParam(op);

  MnuPC* setup = group("Setup", "P_GENERAL");
  selection(setup, "Surface Shape:", "P_SURFACE_SHAPE", {{0, "Convex"}, {1, "Concave"}}, 0, false, false);
  numbers(setup, kSetupNums1);
  // The choices come from the interferometer's optics tables; without them the user is told
  // which files are missing and where they go.
  if (names(setup, "Transmission Sphere:", "P_TRANSMISSION_SPHERE", rqi_get_trans_sphere_names) == ERR_RQI_CONFIG_DATA) {
    const char* dir = tb_get_config_dir();
    tb_printf(" The interferometer's optics tables are not in %s/rqi (MainframeTable.csv, TransSphereTable.csv, "
              "ApertCvtrTable.csv, AccyAdaptTable.csv, Mainframe.txt, ReceptacleOffset.txt, FocusOffset.txt): "
              "\"Transmission Sphere:\" and \"Aperture Converter:\" offer \"None\" alone until they are there. \n",
              dir ? dir : ".");
  }
  names(setup, "Aperture Converter:", "P_APERTURE_CONVERTER", rqi_get_apert_cvtr_names);
  numbers(setup, kSetupNums2);
  addParam(setup);

  MnuPC* atp = group("Asphere Test Plan Setup", "P_ATP_SETUP");
  text(atp, "Asphere Test Plan File:", "P_ASP_TEST_PLAN_FILE", 255, "Asphere.txt", true);
  keep(number(atp, {"Zone Slope Limit:", "P_ZONE_SLOPE_LIMIT", 0, 0.1, 0.001, 1, false, 5, 3, true}));
  addParam(atp);

  MnuPC* eq = group("Equation", "P_EQUATION_TERMS");
  selection(eq, "Equation Units:", "P_EQ_UNITS",
            {{11, "Angstroms (A)"}, {22, "Nanometers (nm)"}, {17, "Micrometers (um)"}, {19, "Millimeters (mm)"},
             {12, "Centimeters (cm)"}, {15, "Meters (m)"}, {20, "Mils (mil)"}, {21, "Nanoinches (nin)"},
             {16, "Microinches (uin)"}, {14, "Inches (in)"}, {13, "Feet (ft)"}},
            kMm, true, false);
  // Remembers which units the equation cells and their limits are in at the moment.
  // rescaleEquationCells() converts from this, so it has to be set once the menu has its first
  // selection.
  eqUnits_ = sel("P_EQ_UNITS")->selectionKey();
  keep(number(eq, {"R0:", "P_R0", 0, 0, -10000, 10000, false, -1, -1, false}));
  // K gets no limits, and no unit conversion touches it later.
  keep(number(eq, {"K:", "P_KCONSTANT", 0, 0, kFree, kFree, false, 2, 0, false}));
  // The array index is the number in the label, A2 to A20. The same index gives the exponent when
  // the units change, so the cells must stay in step with it.
  for (int i = 2; i <= 20; ++i) {
    char label[8], ident[16];
    std::snprintf(label, sizeof label, "A%d:", i);
    std::snprintf(ident, sizeof ident, "P_COEF_%02d", i);
    a_[i] = number(eq, {label, ident, 0, 0, -1e6, 1e6, false, -1, -1, false});
  }
  addParam(eq);

  // This group and the kinoform one exist only for their own kind of application. Code that uses
  // their members directly has to test multiRegion_ or kinoform_ first, while lookups by ident
  // simply give null.
  if (multiRegion_) {
    MnuPC* g = group("Multi-Region", "P_MULTI_REGION");
    keep(number(g, {"Num Regions:", "P_NUM_REGIONS", 0, 0, 0, 5, false, 1, 0, false}));
    mrFocus_ = number(g, {"Focus Region:", "P_FOCUS_REGION", 0, kNone, 1, 5, true, 3, 0, false});
    mrMargin_ = number(g, {"Region H Margin:", "P_REGION_H_MARGIN", 0, 0, 0, 1000, false, 6, 2, false});
    mrJoin_ = rt::make<BoolPC>();
    value_cell(mrJoin_, "Join Regions:", "P_JOIN_REGIONS", false);
    mrJoin_->state(1);
    observe(mrJoin_);
    g->addChild(mrJoin_);
    // Label and ident count from 1, the arrays from 0: "H(1):" with ident P_H_1 is regionH_[0].
    for (int i = 0; i < kAspRegions; ++i) {
      char label[16], ident[16];
      std::snprintf(label, sizeof label, "Region %d", i + 1);
      std::snprintf(ident, sizeof ident, "P_REGION_%d", i + 1);
      MnuPC* r = group(label, ident);
      g->addChild(r);
      std::snprintf(label, sizeof label, "H(%d):", i + 1);
      std::snprintf(ident, sizeof ident, "P_H_%d", i + 1);
      regionH_[i] = number(r, {label, ident, 0, 0, 0, 1000, false, 6, 2, false});
      std::snprintf(label, sizeof label, "R0(%d):", i + 1);
      std::snprintf(ident, sizeof ident, "P_R0_%d", i + 1);
      regionR0_[i] = number(r, {label, ident, 0, 0, -10000, 10000, false, 6, 2, false});
      std::snprintf(label, sizeof label, "K(%d):", i + 1);
      std::snprintf(ident, sizeof ident, "P_K_%d", i + 1);
      regionK_[i] = number(r, {label, ident, 0, 0, kFree, kFree, false, 6, 2, false});
    }
    addParam(g);
  }
  if (kinoform_) {
    MnuPC* g = group("Kinoform", "P_KINOFORM");
    kfFocus_ = number(g, {"Focus Region:", "P_FOCUS_REGION", 0, kNone, 1, 99, true, 3, 0, false});
    kfMargin_ = number(g, {"Region H Margin:", "P_REGION_H_MARGIN", 0, 0, 0, 1000, false, 6, 2, false});
    kfJoin_ = rt::make<BoolPC>();
    value_cell(kfJoin_, "Join Regions:", "P_JOIN_REGIONS", false);
    kfJoin_->state(1);
    observe(kfJoin_);
    g->addChild(kfJoin_);
    keep(number(g, {"Step Height:", "P_STEP_HEIGHT", 0, 0, -10, 10, false, 10, 6, false}));
    text(g, "Groove Info File:", "P_GROOVE_INFO_FILE", 255, "", true);
    MnuPC* d = group("Diffractive Equation", "P_DIFFRACTIVE_EQUATION");
    g->addChild(d);
    // Only even orders exist here, so each loop over d_ has to step by 2. The idents repeat those
    // of the equation's A cells, and the array keeps them apart.
    for (int i = 2; i <= 10; i += 2) {
      char label[8], ident[16];
      std::snprintf(label, sizeof label, "D%d:", i);
      std::snprintf(ident, sizeof ident, "P_COEF_%02d", i);
      d_[i] = number(d, {label, ident, 0, 0, kFree, kFree, false, -1, -1, false});
    }
    addParam(g);
  }

  MnuPC* misc = group("Miscellaneous", "P_MISCELLANEOUS");
  text(misc, "Settings File:", "P_ASP_SETTINGS_FILE", 255, "", true);
  text(misc, "Magnification Profile:", "P_MAGNIFICATION_PROFILE", 255, "", true);
  boolean(misc, "Preserve Coma:", "P_PRESERVE_COMA", 0);
  numbers(misc, kMiscNums);
  selection(misc, "Diagnostic Option:", "P_DIAG_OPTS", {{0, "None"}, {1, "Standard"}, {2, "Verbose"}}, 1, true, true);
  {
    auto* r0opt = rt::make<SelPC>();
    r0opt->labelSTR("R0 Optimization:")->identSTR("P_R0_OPTIMIZATION");
    r0opt->menuKey(0);
    r0opt->dataInvalidWhenFiledIn(1);
    misc->addChild(r0opt);
    keep(r0opt);
  }
  selection(misc, "Optimizations:", "P_OPTIMIZATIONS", {{0, "None"}, {1, "R0"}, {2, "K"}, {3, "R0 and K"}}, 0, true,
            false);
  selection(misc, "Optimization Mode:", "P_OPTIMIZATION_MODE", {{0, "All"}, {1, "X Slice"}, {2, "Y Slice"}}, 0, true,
            false);
  boolean(misc, "Display Zone Acquisition Warning:", "P_DISP_ZONE_ACQ_WARNING", 0);
  boolean(misc, "Display Zone Updates:", "P_DISP_ZONE_UPDATES", 0);
  addParam(misc);

  MnuPC* adv = group("Advanced", "P_ASP_ADVANCED");
  selection(adv, "Test Plan Mode:", "P_TEST_PLAN_MODE", {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}}, 1, true, true);
  selection(adv, "Zone Finding Method:", "P_ZONE_FINDING_METHOD", {{0, "Extrema Search"}, {1, "Contours"}}, 1, true,
            true);
  numbers(adv, kAdvancedNums);
  boolean(adv, "Compute Magnification:", "P_COMPUTE_MAGN", 1);
  selection(adv, "Magnification Method:", "P_MAGN_METHOD", {{0, "Double Measurements"}, {1, "Anchor Points"}}, 1, true,
            true);
  numbers(adv, kMagnNums);
  selection(adv, "Magnification Polynomial Order:", "P_MAGN_POLYNOMIAL_ORDER", {{0, "  0 "}, {2, "  2 "}, {4, "  4 "}},
            2, true, true);
  numbers(adv, kMagnNums2);
  selection(adv, "Reconstruction Surface Size Mode:", "P_RECON_SURFACE_SIZE_MODE", {{0, "Auto"}, {1, "Manual"}}, 0,
            true, false);
  numbers(adv, kReconSizeNums);
  boolean(adv, "Compute Superposition:", "P_COMPUTE_SUPER", 0);
  addParam(adv);

  MnuPC* surf = group("Surface Method", "P_ASP_S");
  selection(surf, "Surface Error Direction:", "P_ASP_SURF_ERR_DIR",
            {{0, "Vertical (Delta Z)"}, {1, "Polishing (Delta P)"}}, 0, true, false);
  addParam(surf);

  MnuPC* align = group("Alignment", "P_ASP_ALIGNMENT");
  selection(align, "Alignment Zones:", "P_ASP_ALIGNMENT_TYPE", {{1, "A, C"}, {2, "A, B, C"}, {3, "Weak"}}, 2, true,
            false);
  numbers(align, kAlignNums);
  boolean(align, "Tune Zero:", "P_TUNE_ZERO", 0);
  numbers(align, kTuneNums);
  boolean(align, "Tune Zero Zone Updates:", "P_TUNE_ZERO_ZONE_UPDATES", 0);
  addParam(align);

  MnuPC* sag = group("Sag Table", "P_SAG_TABLE_P");
  // These heights are in the equation units like the A cells, so they are rescaled with them, and
  // the sag shown for each comes back in the same units.
  for (int i = 0; i < 5; ++i) {
    char label[8], ident[16];
    std::snprintf(label, sizeof label, "H%d:", i + 1);
    std::snprintf(ident, sizeof ident, "P_SAG_H_%02d", i + 1);
    sagH_[i] = number(sag, {label, ident, 0, kNone, 0, 1e8, true, -1, -1, false});
  }
  addParam(sag);

  // The result groups show the sag and piston values straight from this plan's doubles.
  rt::Object* model = masterModel();
  auto results = [&](const char* label, const char* ident, const char* member, const char* memberIdent, double* values,
                     bool narrow) {
    auto* g = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
    g->labelSTR(label)->identSTR(ident)->menuKey(3);
    for (int i = 0; i < 5; ++i) {
      char l[16], id[24];
      std::snprintf(l, sizeof l, member, i + 1);
      std::snprintf(id, sizeof id, memberIdent, i + 1);
      NumDC* n = NumDC::masterModelNew(NumDC::staticClass(), model);
      n->labelSTR(l)->identSTR(id)->menuKey(3);
      n->internalPrec(6);
      if (narrow) n->defaultWidth(6)->defaultPrec(2);
      n->dataSource(this);
      n->dataType('d');
      // The result cell is pointed at a double inside this object, so the calculations just write
      // the array and call childrenUpdate(). The type 'd' has to agree with the array's element
      // type, and the arrays must not move.
      n->dataPtr(&values[i]);
      g->addChild(n);
    }
    addChild(g);
  };
  results("Sag Table", "D_SAG_TABLE_R", "Z%d:", "D_SAG_Z_%02d", sag_, false);
  if (multiRegion_) results("Multi-Region Piston", "D_MULTI_REGION_PISTON", "P(%d):", "D_P_%d", piston_, true);

  fileAttr_ = StrPC::newCapacity(FNamePC::staticClass(), 260);
  fileAttr_->labelSTR("Asphere Job File:")->identSTR("A_ASPHERE_JOB_FILE");
  fileAttr_->defaultWidth(20);
  fileAttr_->readOnly(1);
  addAttrib(fileAttr_);
  pathAttr_ = StrPC::newCapacity(StrPC::staticClass(), 260);
  pathAttr_->labelSTR("Asphere Job Path:")->identSTR("A_ASPHERE_JOB_PATH");
  pathAttr_->defaultWidth(40);
  pathAttr_->readOnly(1);
  addAttrib(pathAttr_);
  modifiedAttr_ = rt::make<TimePC>();
  modifiedAttr_->labelSTR("Last Modified:")->identSTR("A_LAST_MODIFIED");
  modifiedAttr_->readOnly(1);
  addAttrib(modifiedAttr_);

  struct Button {
    const char* label;
    const char* ident;
    // Sent to the plan when the button is used, so it has to be one of the operations registered
    // at the top.
    rt::Sel action;
  };
  const Button buttons[] = {
      {"Load Job File", "B_LOAD_ASP_JOB_FILE", rt::sel<"userLoadAspJob">},
      {"Save Job File", "B_SAVE_ASP_JOB_FILE", rt::sel<"userSaveAspJob">},
      {"Clear Job", "B_CLEAR_ALL", rt::sel<"clearAllPCs">},
      {"Clear Equation", "B_CLEAR_EQ", rt::sel<"clearEquationValues">},
      {"Restore Job Defaults", "B_RESTORE_DEFAULTS", rt::sel<"restoreBasicDefaults">},
      {"Restore Advanced Control Defaults", "B_RESTORE_ADV_DEFAULTS", rt::sel<"restoreAdvancedDefaults">},
  };
  for (const Button& b : buttons) addActuator(new_button(b.ident, b.label, this, b.action));
  auto* script = rt::make<ScriptPC>();
  script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
  addActuator(script);
  addActuator(new_button("B_CALC_SAG_TABLE", "Calculate Sag Table", this, rt::sel<"userCalcSagTable">));
  if (multiRegion_)
    addActuator(new_button("B_CALC_MULTI_REGION_PISTON_VALUES", "Calculate Multi-Region Piston Values", this,
                           rt::sel<"userCalcMultiRegionPistonValues">));
  // Kept in a member because userCloseWindow() finds the window to close through this button.
  close_ = new_button("B_CLOSE_WIN", "Close Window", this, rt::sel<"userCloseWindow">);
  addActuator(close_);
}

// ---- lookups and helpers

ParamCell* AsphereJobDC::cell(const char* ident) const {
  auto it = cells_.find(ident);
  // Null is an ordinary answer: P_NUM_REGIONS, for instance, exists only in a multi-region plan.
  // num() and sel() also give null for a cell of another kind, so one test covers both cases.
  return it == cells_.end() ? nullptr : it->second;
}
NumPC* AsphereJobDC::num(const char* ident) const { return dynamic_cast<NumPC*>(cell(ident)); }
SelPC* AsphereJobDC::sel(const char* ident) const { return dynamic_cast<SelPC*>(cell(ident)); }

// The factor from shown units to the record's: 10 for centimetres, 25.4 for inches. Both copies
// and the sag and piston calculations use it, which keeps them in agreement.
double AsphereJobDC::millimetresPerUnit() const {
  SelPC* u = sel("P_EQ_UNITS");
  const int32_t key = u ? u->selectionKey() : kMm;
  return key == kMm ? 1.0 : conversion(linear_, key, kMm);
}

// Moves a cell's limits, and its number if value is set, to new units. The factor has to be
// positive, or the two limits would change places. Cells without limits must not come here, since
// the limits are multiplied unconditionally.
void AsphereJobDC::scaleCell(NumPC* c, double f, bool value) {
  if (!c) return;
  const double lo = c->minNumber() * f, hi = c->maxNumber() * f;
  if (value) {
    // Widen first, so that the scaled value is never refused by the old limits.
    c->minNumber(std::min(lo, c->minNumber()))->maxNumber(std::max(hi, c->maxNumber()));
    const double v = c->number();
    if (!is_no_value(v)) c->number(v * f);
  }
  c->minNumber(lo)->maxNumber(hi);
}

// Takes the equation cells from eqUnits_ to the new units. With values false just the limits move,
// for callers that are about to write the numbers themselves.
void AsphereJobDC::rescaleEquationCells(int32_t to, bool values) {
  const double f = conversion(linear_, eqUnits_, to);
  // Also the case when no converter is at hand. The new units are still noted, so that the next
  // change starts from the units shown.
  if (f == 1.0) {
    eqUnits_ = to;
    return;
  }
  scaleCell(num("P_R0"), f, values);
  // A term A times h to the power i has to stay a length, so its coefficient scales with the
  // inverse factor to the power i - 1. From millimetres to centimetres f is 0.1, and A4 grows by
  // 10 cubed, that is 1000 times.
  for (int i = 2; i <= 20; ++i) scaleCell(a_[i], std::pow(1.0 / f, i - 1), values);
  for (NumPC* h : sagH_) scaleCell(h, f, values);
  if (multiRegion_) {
    scaleCell(mrMargin_, f, values);
    for (int i = 0; i < kAspRegions; ++i) {
      scaleCell(regionH_[i], f, values);
      scaleCell(regionR0_[i], f, values);
    }
  }
  if (kinoform_) {
    // The D cells carry no limits, so they do not go through scaleCell(). They scale with f
    // itself, in line with the plain factor used when they are copied to and from the record.
    if (values)
      for (int i = 2; i <= 10; i += 2)
        if (d_[i] && !is_no_value(d_[i]->number())) d_[i]->number(d_[i]->number() * f);
    scaleCell(num("P_STEP_HEIGHT"), f, values);
    scaleCell(kfMargin_, f, values);
  }
  // Changed last, since the factor above was worked out from the old units.
  eqUnits_ = to;
}

void AsphereJobDC::stampModified() {
  // The time is kept in a field as well, because process() writes it to the attribute again.
  modified_ = u_time_sec();
  if (modifiedAttr_) modifiedAttr_->time(modified_);
}

void AsphereJobDC::childrenUpdate() { childrenUpdateAll(); }

// ---- operations

const rt::Class* AsphereJobDC::configClass() { return rt::class_named("DataVwCfg"); }

rt::Object* AsphereJobDC::menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  rt::Object* entry = DataSet::menuWithSelectorReceiver(op, receiver);
  if (auto* m = dynamic_cast<Menu*>(entry)) m->assignSTR("Asphere Job");
  return entry;
}

// Calculates nothing: it refreshes the file attributes and the time and declares the data valid.
// Sag and pistons are worked out by their own operations.
DataCell* AsphereJobDC::process() {
  setJobFileAttributes();
  if (modifiedAttr_) modifiedAttr_->time(modified_);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void AsphereJobDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Zero while the record is copied into the cells. Without this each write would count as a
  // user's change, stamp the plan and clear the Z positions that had just been loaded.
  if (!reactions_) return;
  DataSet::updateBecause(sender, aspect);
  if (aspect != rt::Sel(rt::sel<"changed">)) return;
  // The units are handled first, so the other cells already hold converted numbers when the plan
  // is marked stale. The cells written there may report changes too, but they are not the units
  // cell and so start no second conversion.
  if (sender && sender == cell("P_EQ_UNITS")) newEquationUnits();
  dataStale(1);
  stampModified();
  // The stored Z positions belong to the former shape and sphere, so both are emptied and have to
  // be found again. For the record this means kNoValue, as these two cells are copied without a
  // substitute.
  if (sender && (sender == cell("P_SURFACE_SHAPE") || sender == cell("P_TRANSMISSION_SPHERE"))) {
    if (NumPC* z = num("P_Z_LOAD_POS")) z->number(kNoValue);
    if (NumPC* z = num("P_Z_CATS_EYE_POS")) z->number(kNoValue);
  }
  saveOpticsSelection(sender);
}

// The sphere or converter chosen is the interferometer's selection from now on: the focus
// position and the system matrix read it when they are given no names. Without the optics
// tables the choice offered is "None" alone, and nothing is saved.
void AsphereJobDC::saveOpticsSelection(rt::Object* sender) {
  SelPC* sphere = sel("P_TRANSMISSION_SPHERE");
  SelPC* converter = sel("P_APERTURE_CONVERTER");
  // The tests of sender come first so that a null sender cannot match a cell that is missing. Any
  // other cell leaves s null, and the optics tables are not touched.
  SelPC* s = sender && sender == sphere ? sphere : sender && sender == converter ? converter : nullptr;
  if (!s || !s->selectionSTR() || rqi_load_config_data() != 0) return;
  if (s == sphere) (void)rqi_save_trans_sphere_name(s->selectionSTR());
  else (void)rqi_save_apert_cvtr_name(s->selectionSTR());
}

// Follows a change of the units menu: converts the cells, refreshes the record from them and works
// out the results in the new units. The job itself keeps its meaning, since the record stays in
// millimetres.
AsphereJobDC* AsphereJobDC::newEquationUnits() {
  SelPC* u = sel("P_EQ_UNITS");
  if (!u) return this;
  // Looked up before the rescaling; without a single height there is no sag to work out again.
  bool anyHeight = false;
  for (NumPC* h : sagH_) anyHeight = anyHeight || (h && !is_no_value(h->number()));
  rescaleEquationCells(u->selectionKey(), true);
  // calcSagTable() reads the equation from the record, so the record has to be brought up to date
  // before it.
  updateStructFromParamCells();
  if (anyHeight) calcSagTable();
  // Needs no test of the kind of plan: without P_NUM_REGIONS the count is 0 and the pistons are
  // just blanked.
  calcMultiRegionPistonValues();
  return this;
}

AsphereJobDC* AsphereJobDC::clearEquationValues() {
  if (!decide(kAskClearEquation)) return this;
  if (SelPC* u = sel("P_EQ_UNITS")) {
    // The plan steps back as a dependent while the units change. Otherwise the selection would
    // start newEquationUnits() and convert numbers that are about to be cleared.
    u->removeDependent(this);
    u->selectionKey(kMm);
    u->rt::Object::addDependent(this);
  }
  // The limits follow the units shown, so that the next change of units converts from millimetres.
  rescaleEquationCells(kMm, false);
  // These writes happen with reactions on, so they mark the plan stale and stamp it like entries
  // by hand. The record is not touched here; it follows with the next
  // updateStructFromParamCells().
  if (NumPC* r0 = num("P_R0")) r0->number(0);
  if (NumPC* k = num("P_KCONSTANT")) k->number(0);
  for (int i = 2; i <= 20; ++i)
    if (a_[i]) a_[i]->number(0);
  for (int i = 0; i < 5; ++i) {
    if (sagH_[i]) sagH_[i]->number(kNoValue);
    // The result cells read this array directly, so it has to be blanked along with the heights;
    // childrenUpdate() at the end then shows it.
    sag_[i] = kNoValue;
  }
  if (multiRegion_) {
    if (NumPC* n = num("P_NUM_REGIONS")) n->number(0);
    mrMargin_->number(0);
    for (int i = 0; i < kAspRegions; ++i) {
      regionH_[i]->number(0);
      regionR0_[i]->number(0);
      regionK_[i]->number(0);
      piston_[i] = kNoValue;
    }
  }
  if (kinoform_) {
    for (int i = 2; i <= 10; i += 2) d_[i]->number(0);
    if (NumPC* s = num("P_STEP_HEIGHT")) s->number(0);
    kfFocus_->number(kNoValue);
    kfJoin_->state(1);
    kfMargin_->number(0);
  }
  childrenUpdate();
  return this;
}

AsphereJobDC* AsphereJobDC::restoreBasicDefaults() {
  if (!decide(kAskRestoreJob)) return this;
  // The second question only decides about the equation. A no here still restores the remaining
  // job controls.
  const bool equation = decide(kAskClearEquation) != 0;
  asp_set_defaults(job_, equation, true);
  // Switched off for the copy and on again right after it. Stamping is then done once, by hand, at
  // the end.
  reactions_ = 0;
  updateParamCellsFromStruct();
  reactions_ = 1;
  // The restored plan no longer belongs to a file, so the path is emptied and the attributes go
  // blank with it.
  path_[0] = 0;
  setJobFileAttributes();
  stampModified();
  return this;
}

AsphereJobDC* AsphereJobDC::restoreAdvancedDefaults() {
  if (!decide(kAskRestoreAdvanced)) return this;
  // Both flags are false here, unlike in restoreBasicDefaults(), and the plan keeps its path, so
  // it still shows the file it came from.
  asp_set_defaults(job_, false, false);
  reactions_ = 0;
  updateParamCellsFromStruct();
  reactions_ = 1;
  stampModified();
  return this;
}

// path_ is the single source for the name in the parameters and for the name and path in the
// attributes, so code that changes path_ has to call this afterwards.
AsphereJobDC* AsphereJobDC::setJobFileAttributes() {
  const char* name = fileNameOfPath(path_);
  if (auto* s = dynamic_cast<StrPC*>(cell("P_ASPHERE_JOB_FILE"))) s->string(name);
  if (pathAttr_) pathAttr_->string(path_);
  if (fileAttr_) fileAttr_->string(name);
  return this;
}

AsphereJobDC* AsphereJobDC::userCloseWindow() {
  closeWindowOfButton(close_);
  return this;
}

AsphereJobDC* AsphereJobDC::userLoadAspJob() {
  rt::Object* mm = masterModel();
  // The file manager is asked for by selector, so a model without one makes the button do nothing.
  rt::Object* fm = mm && mm->respondsTo(rt::sel<"fileManager">) ? mm->perform(rt::sel<"fileManager">).obj() : nullptr;
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 0);
  // Passes this plan and loadAspJobFile: along, the operation that takes a path and answers null
  // or the text of a failure. The receiver has to stay a registered operation of this class.
  fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, kAspJobFileType, this, rt::Sel(rt::sel<"loadAspJobFile:">),
              static_cast<rt::Object*>(nullptr), 1);
  return this;
}

AsphereJobDC* AsphereJobDC::userSaveAspJob() {
  rt::Object* mm = masterModel();
  rt::Object* fm = mm && mm->respondsTo(rt::sel<"fileManager">) ? mm->perform(rt::sel<"fileManager">).obj() : nullptr;
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 0);
  fm->perform(rt::sel<"verbose:">, 0);
  fm->perform(rt::sel<"save:for:using:dfltName:dirs:">, kAspJobFileType, this, rt::Sel(rt::sel<"saveAspJobFile:">),
              static_cast<rt::Object*>(nullptr), 1);
  return this;
}

// ---- the record and the cells

AsphereJobDC* AsphereJobDC::updateStructFromParamCells() {
  aspJob* j = job_;
  // b takes shown units to millimetres and e takes them back; for inches b is 25.4. Lengths are
  // multiplied by b here and by e in updateParamCellsFromStruct().
  const double b = millimetresPerUnit(), e = 1.0 / b;
  for (const PlainField& f : kTextFields)
    if (auto* s = dynamic_cast<StrPC*>(cell(f.ident))) std::snprintf(&field<char>(j, f), kAspText, "%s", s->string());
  if (kinoform_)
    if (auto* s = dynamic_cast<StrPC*>(cell("P_GROOVE_INFO_FILE")))
      std::snprintf(j->kinoform.grooveInfoFn, kAspText, "%s", s->string());
  // The optics are stored by name, not by key, because the keys are just positions in a list read
  // at start. A menu without a selection stores an empty name.
  for (const auto& [ident, out] : {std::pair{"P_TRANSMISSION_SPHERE", j->transmissionSphere},
                                   std::pair{"P_APERTURE_CONVERTER", j->apertureConverter}})
    if (SelPC* s = sel(ident)) std::snprintf(out, kAspText, "%s", s->selectionSTR() ? s->selectionSTR() : "");
  for (const PlainField& f : kSelectionFields)
    if (SelPC* s = sel(f.ident)) field<int32_t>(j, f) = s->selectionKey();
  for (const PlainField& f : kBoolFields)
    if (auto* s = dynamic_cast<BoolPC*>(cell(f.ident))) field<int32_t>(j, f) = s->state() ? 1 : 0;
  for (const PlainField& f : kPlainFields) {
    NumPC* n = num(f.ident);
    if (!n) continue;
    // Stored as it stands for 'D', so an emptied Z position reaches the record as kNoValue.
    const double v = n->number();
    if (f.type == 'D') field<double>(j, f) = v;
    else if (f.type == 'T') field<double>(j, f) = std::trunc(v);
    else field<int32_t>(j, f) = int32_t(std::trunc(v));
  }
  for (const PlainField& f : kDiameterFields)
    if (NumPC* n = num(f.ident)) field<double>(j, f) = value_or(n->number(), -1);
  // Zero stands for no offset in the record, so an entered 0 and an empty cell are stored alike,
  // and both come back as an empty cell.
  if (NumPC* n = num("P_CATS_EYE_OFFSET")) j->catsEyeOffset = value_or(n->number(), 0);
  if (NumPC* n = num("P_ZOOM_MAGN")) j->zoomMagn = value_or(n->number(), 0);
  // Zone 0 is a valid entry, so -1 is the mark for none; the copy back accepts 0 to 999 and
  // empties the cell for anything else.
  if (NumPC* n = num("P_FOCUS_ZONE")) j->focusZone = int32_t(std::trunc(value_or(n->number(), -1)));
  // The equation.
  if (const unit_row* row = unit_row_of(sel("P_EQ_UNITS")->selectionKey()))
    std::snprintf(j->equation.displayUnits, kAspText, "%s", row->name);
  j->equation.R0 = b * num("P_R0")->number();
  j->equation.constant = num("P_KCONSTANT")->number();
  // Starts at 2 and ends at the last coefficient that is not zero: with A4 and A6 set it becomes
  // 6, and with none set it stays 2.
  j->equation.highestOrder = 2;
  for (int i = 2; i <= 20; ++i) {
    const double a = a_[i]->number();
    // The inverse of b to the power i - 1 turns the coefficient into millimetres. In centimetres e
    // is 0.1, so an A4 of 0.001 is stored as 0.000001.
    j->equation.C[i] = a * std::pow(e, i - 1);
    if (a != 0) j->equation.highestOrder = i;
  }
  for (int i = 0; i < 5; ++i) {
    const double h = sagH_[i]->number();
    // kNoValue must not be multiplied, or it could no longer be recognised as an empty height.
    j->H[i] = is_no_value(h) ? kNoValue : b * h;
  }
  if (multiRegion_) {
    aspMultiRegion& m = j->multiRegion;
    // Truncated toward zero, as with the 'I' members, so 2.7 regions count as 2.
    m.NumRegions = int32_t(std::trunc(num("P_NUM_REGIONS")->number()));
    m.focusRegion = int32_t(std::trunc(value_or(mrFocus_->number(), -1)));
    m.regionHmargin = b * mrMargin_->number();
    m.joinRegions = mrJoin_->state() ? 1 : 0;
    for (int i = 0; i < kAspRegions; ++i)
      m.regions[i] = {b * regionH_[i]->number(), b * regionR0_[i]->number(), regionK_[i]->number()};
  }
  if (kinoform_) {
    aspKinoform& k = j->kinoform;
    k.focusRegion = int32_t(std::trunc(value_or(kfFocus_->number(), -1)));
    k.regionHmargin = b * kfMargin_->number();
    k.joinRegions = kfJoin_->state() ? 1 : 0;
    k.stepHeight = b * num("P_STEP_HEIGHT")->number();
    for (int i = 2; i <= 10; i += 2) k.D[i] = b * d_[i]->number();
  }
  return this;
}

// The reverse of updateStructFromParamCells(), in a fixed order: the units first, then the limits,
// then the numbers. Callers switch reactions_ off around it, because it writes almost the whole
// plan.
AsphereJobDC* AsphereJobDC::updateParamCellsFromStruct() {
  const aspJob* j = job_;
  SelPC* units = sel("P_EQ_UNITS");
  const int32_t code = Units::lookupUnitName(j->equation.displayUnits);
  units->removeDependent(this);
  // A name that is unknown or not on the menu leaves the present units in place; the numbers are
  // then converted from millimetres to those, so the equation keeps its size.
  if (code > 0 && units->hasKey(code)) units->selectionKey(code);
  units->rt::Object::addDependent(this);
  // Just the limits move, as the numbers are written afresh below. This has to come first, since a
  // loaded number would otherwise meet the limits of the former units.
  if (units->selectionKey() != eqUnits_) rescaleEquationCells(units->selectionKey(), false);
  // Read after the menu has its final selection, because the factor depends on it.
  const double b = millimetresPerUnit(), e = 1.0 / b;
  // field() wants a record it could write to; the loops below only read through this pointer.
  auto* w = const_cast<aspJob*>(j);

  for (const PlainField& f : kTextFields)
    if (auto* s = dynamic_cast<StrPC*>(cell(f.ident))) s->string(&field<char>(w, f));
  if (kinoform_)
    if (auto* s = dynamic_cast<StrPC*>(cell("P_GROOVE_INFO_FILE"))) s->string(j->kinoform.grooveInfoFn);
  for (const PlainField& f : kSelectionFields)
    if (SelPC* s = sel(f.ident)) s->selectionKey(field<int32_t>(w, f));
  for (const PlainField& f : kBoolFields)
    if (auto* s = dynamic_cast<BoolPC*>(cell(f.ident))) s->state(field<int32_t>(w, f) ? 1 : 0);
  // The truncated kind is held as a double, so only 'I' needs the integer read.
  for (const PlainField& f : kPlainFields)
    if (NumPC* n = num(f.ident)) n->number(f.type == 'I' ? double(field<int32_t>(w, f)) : field<double>(w, f));
  for (const PlainField& f : kDiameterFields)
    if (NumPC* n = num(f.ident)) {
      const double v = field<double>(w, f);
      n->number(v > 0 && !is_no_value(v) ? v : kNoValue);
    }
  if (NumPC* n = num("P_CATS_EYE_OFFSET")) n->number(j->catsEyeOffset != 0 ? j->catsEyeOffset : kNoValue);
  if (SelPC* s = sel("P_TRANSMISSION_SPHERE")) {
    std::string primary;
    // The stored name is turned into the primary name the menu is expected to list. If the lookup
    // fails, "None" is selected.
    if (rqi_get_trans_sphere_primary_name(j->transmissionSphere, &primary) != 0) primary = "None";
    s->selectionSTR(primary.c_str());
  }
  if (SelPC* s = sel("P_APERTURE_CONVERTER")) s->selectionSTR(j->apertureConverter);
  num("P_R0")->number(e * j->equation.R0);
  num("P_KCONSTANT")->number(j->equation.constant);
  // Undoes the scaling of the other copy: the stored 0.000001 times 10 cubed shows 0.001 again in
  // centimetres.
  for (int i = 2; i <= 20; ++i) a_[i]->number(j->equation.C[i] * std::pow(b, i - 1));
  if (multiRegion_) {
    const aspMultiRegion& m = j->multiRegion;
    num("P_NUM_REGIONS")->number(m.NumRegions);
    // The -1 stored for no region falls outside the range and empties the cell again.
    mrFocus_->number(m.focusRegion >= 1 && m.focusRegion <= 5 ? double(m.focusRegion) : kNoValue);
    mrMargin_->number(e * m.regionHmargin);
    mrJoin_->state(m.joinRegions ? 1 : 0);
    for (int i = 0; i < kAspRegions; ++i) {
      regionH_[i]->number(e * m.regions[i].H);
      regionR0_[i]->number(e * m.regions[i].R0);
      regionK_[i]->number(m.regions[i].K);
    }
  }
  if (kinoform_) {
    const aspKinoform& k = j->kinoform;
    kfFocus_->number(k.focusRegion >= 1 && k.focusRegion <= 99 ? double(k.focusRegion) : kNoValue);
    kfMargin_->number(e * k.regionHmargin);
    kfJoin_->state(k.joinRegions ? 1 : 0);
    num("P_STEP_HEIGHT")->number(e * k.stepHeight);
    for (int i = 2; i <= 10; i += 2) d_[i]->number(e * k.D[i]);
  }
  for (int i = 0; i < 5; ++i) sagH_[i]->number(is_no_value(j->H[i]) ? kNoValue : e * j->H[i]);
  if (NumPC* n = num("P_FOCUS_ZONE"))
    n->number(j->focusZone >= 0 && j->focusZone <= 999 ? double(j->focusZone) : kNoValue);
  // The 0 stored for an empty zoom lies below 0.5 and so comes back as no value.
  if (NumPC* n = num("P_ZOOM_MAGN")) n->number(in_range_or_none(j->zoomMagn, 0.5, 6));
  return this;
}

// ---- sag table and pistons

AsphereJobDC* AsphereJobDC::calcSagTable() {
  const double c = millimetresPerUnit();
  for (int i = 0; i < 5; ++i) {
    sag_[i] = kNoValue;
    const double h = sagH_[i] ? sagH_[i]->number() : kNoValue;
    double z = kNoValue;
    // The height goes in as millimetres and the sag comes back to the shown units: in centimetres
    // 2 is passed as 20, and a sag of 0.5 mm is shown as 0.05. An empty height or a failed
    // calculation leaves this row without a value.
    if (!is_no_value(h) && asp_calc_sag(&job_->equation, h * c, &z) == 0) sag_[i] = z / c;
  }
  childrenUpdate();
  return this;
}

AsphereJobDC* AsphereJobDC::userCalcSagTable() {
  updateStructFromParamCells();
  return calcSagTable();
}

AsphereJobDC* AsphereJobDC::calcMultiRegionPistonValues() {
  // Blanked first, so that a smaller number of regions leaves no old piston behind.
  for (double& p : piston_) p = kNoValue;
  NumPC* count = num("P_NUM_REGIONS");
  const int n = count && !is_no_value(count->number()) ? int(std::trunc(count->number())) : 0;
  // A single region has no neighbour to be joined to, so there is nothing to offset.
  if (n < 2) {
    childrenUpdate();
    return this;
  }
  const double f = millimetresPerUnit();
  double zIn[kAspRegions], zOut[kAspRegions];
  double inner = 0;
  for (int k = 0; k < n && k < kAspRegions; ++k) {
    // Only R0 and the constant are filled in; the other members stay zero, so the A coefficients
    // of the job play no part in the pistons.
    aspEquation conic{};
    conic.R0 = f * regionR0_[k]->number();
    conic.constant = regionK_[k]->number();
    const double outer = f * regionH_[k]->number();
    (void)asp_calc_sag(&conic, inner, &zIn[k]);
    (void)asp_calc_sag(&conic, outer, &zOut[k]);
    // The outer height of one region is the inner height of the next. The heights are therefore
    // expected to grow from region to region, starting at the centre.
    inner = outer;
  }
  // A region whose conic has no value at a boundary leaves its piston and every one after it
  // without value: the offsets add up from the centre outwards.
  piston_[0] = 0;
  // Summed in millimetres and divided only for display, so the units do not affect the running
  // total.
  double sum = 0;
  for (int k = 1; k < n && k < kAspRegions; ++k) {
    if (is_no_value(zOut[k - 1]) || is_no_value(zIn[k])) break;
    // At the shared boundary the next region is shifted by the gap between the two conics. If the
    // first ends at 0.50 and the second begins at 0.42, the second gets 0.08; a further gap of
    // -0.05 gives the third 0.03.
    sum += zOut[k - 1] - zIn[k];
    piston_[k] = sum / f;
  }
  childrenUpdate();
  return this;
}

AsphereJobDC* AsphereJobDC::userCalcMultiRegionPistonValues() {
  updateStructFromParamCells();
  return calcMultiRegionPistonValues();
}

// ---- job files

rt::CharString* AsphereJobDC::saveAspJobFile(const char* path) {
  // Null is the answer for success, and also for a null path, where nothing is written. Any text
  // returned is the message of the failure.
  if (!path) return nullptr;
  updateStructFromParamCells();
  if (int err = asp_save_job_file(job_, path)) {
    // A "[" or a line break inside a text would read back as a section line and lose the job.
    if (err == ERR_ASPHERE_INVALID_JOB_VAL) return rt::make<rt::CharString>(kBracketText);
    const int message = err == ERR_ASPHERE_CANT_CREATE_JOB_FILE ? errorNumToMessage(err) : 614;
    return rt::make<rt::CharString>(messageText(message));
  }
  // Taken over only after the file has been written, so a failed save leaves the plan with its
  // former file.
  std::snprintf(path_, sizeof path_, "%s", path);
  // Skipped while a script runs; process() writes the same attributes from path_ whenever it runs.
  if (!scriptRunning) setJobFileAttributes();
  return nullptr;
}

rt::CharString* AsphereJobDC::loadAspJobFile(const char* path) {
  if (!path) return nullptr;
  // The file is read into a record of its own, so an error on the way leaves the present job and
  // its cells as they were.
  std::unique_ptr<aspJob> loaded(new (std::nothrow) aspJob{});
  if (!loaded) return rt::make<rt::CharString>(messageText(kMsgOutOfMemory));
  char message[512] = "";
  if (int err = asp_load_job_file(loaded.get(), path, message)) {
    // The reader's own detail goes to the text output, while the caller gets the general message
    // for the error.
    if (message[0]) tb_printf("%s\n", message);
    const int text = err == ERR_CANT_READ_FILE                    ? kMsgCannotReadFile
                     : err == ERR_ASPHERE_READING_JOB_FILE_VALUE ? errorNumToMessage(err)
                                                                 : 614;
    return rt::make<rt::CharString>(messageText(text));
  }
  if (loaded->settings[0]) {
    std::error_code ec;
    // Worked out for the printed line only; the loader is given the name as it stands in the job.
    const std::filesystem::path full = std::filesystem::absolute(loaded->settings, ec);
    tb_printf("loadAspJobFile: applying settings file %s\n", ec ? loaded->settings : full.c_str());
    rt::Object* mm = masterModel();
    // Starts as true, so that a model without a settings loader leads to the same warning as a
    // loader that fails.
    bool failed = true;
    if (mm && mm->respondsTo(rt::sel<"loadSettingsFrom:">)) {
      rt::Owned<rt::CharString> arg(rt::make<rt::CharString>(loaded->settings));
      // The loader's answer is its failure's text, ours to free.
      rt::Owned<rt::Object> answer(mm->perform(rt::sel<"loadSettingsFrom:">, arg.get()).obj());
      failed = static_cast<bool>(answer);
    }
    // Cleared so that an abort during the settings does not carry over into what follows.
    userAbortFlag = 0;
    // A warning and no more: the job is taken over even if its settings could not be applied.
    if (failed) warn(kSettingsNotLoaded);
  }
  // Must stay off until all cells are filled, or the loaded units would be treated as a change of
  // units and the loaded Z positions would be cleared.
  reactions_ = 0;
  *job_ = *loaded;
  updateParamCellsFromStruct();
  reactions_ = 1;
  // Both need the new record and cells in place, so they come after the copy. They blank what the
  // new job has no values for.
  calcSagTable();
  calcMultiRegionPistonValues();
  // Set once nothing can fail any more, so path_ names the file whose job is in the cells.
  std::snprintf(path_, sizeof path_, "%s", path);
  setJobFileAttributes();
  stampModified();
  return nullptr;
}

void AsphereJobDC::terminate() {
  // The cells may live on after the plan, so it is withdrawn from each of them before its own data
  // goes.
  for (ParamCell* c : observed_) c->removeDependent(this);
  observed_.clear();
  delete job_;
  // The null keeps the destructor from deleting the record twice. Operations that use the record
  // must not be called after this point.
  job_ = nullptr;
  DataSet::terminate();
}
