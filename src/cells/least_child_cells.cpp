#include "cells/least_child_cells.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

#define TS_DATASET_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@@***"
#define TS_MATDC_DESC TS_DATASET_DESC "@"
#define TS_SLCDC_DESC TS_DATASET_DESC "@dd*cddii"

// The factories by the names the application calls; the class's ident and label.
#define TS_LEAST_FACTORY0(S) TS_FACTORY(S, make)
#define TS_LEAST_FACTORY1(S) TS_FACTORY(S, make1)
#define TS_LEAST_FACTORY2(S) TS_FACTORY(S, make2)
#define TS_LEAST_FACTORY3(S) TS_FACTORY(S, make3)
#define TS_LEAST_MAKE(C, Base, ident, label)                                       \
  C* C::make(const rt::Class* cls, rt::Object* model) {                           \
    auto* c = static_cast<C*>(Base::masterModelNew(cls ? cls : staticClass(), model)); \
    if (c) c->identSTR(ident)->labelSTR(label);                                   \
    return c;                                                                     \
  }

TS_CLASS(ModMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY1("masterModel:lateralUnitsConverter:"));
TS_LEAST_MAKE(ModMatDC, MatDC, "D_MOD_MAT", "Modulation Map")
TS_CLASS(StdDevMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY2("masterModel:lateralUnitsConverter:heightUnitsConverter:"));
TS_LEAST_MAKE(StdDevMatDC, MatDC, "D_STD_DEV_MAT", "Std Deviation Map")
TS_CLASS(RampCalMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY1("masterModel:lateralUnitsConverter:"));
TS_LEAST_MAKE(RampCalMatDC, MatDC, "D_RAMP_CAL_MAT", "PZT Calibration Map")
TS_CLASS(RampSlopeMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(RampSlopeMatDC, MatDC, "D_RAMP_SLOPE_MAT", "Ramp Slope Map")
TS_CLASS(PeakFrameMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY2("masterModel:lateralUnitsConverter:heightUnitsConverter:"));
TS_LEAST_MAKE(PeakFrameMatDC, MatDC, "D_PEAK_FRAME_MAT", "Peak Frame Map")
TS_CLASS(PsfMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(PsfMatDC, MatDC, "D_PSF_MAT", "PSF Map")
TS_CLASS(MtfMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(MtfMatDC, MatDC, "D_MTF_MAT", "MTF Map")
TS_CLASS(MtfSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY1("masterModel:spatialFreqUnitsConverter:"));
TS_LEAST_MAKE(MtfSlcDC, SlcDC, "D_MTF_SLC", "MTF Profile")
TS_CLASS(SpectMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(SpectMatDC, MatDC, "D_SPECT_MAT", "Spectrum Map")
TS_CLASS(SpectSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(SpectSlcDC, SlcDC, "D_SPECT_SLC", "Spectrum Profile")
TS_CLASS(PvrDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(PvrDC, MatDC, "D_PVR_MAT", "PVR")
TS_CLASS(BrdfDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(BrdfDC, DataSet, "D_BRDF", "BRDF")
TS_CLASS(PhMultiTstDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY3("masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:"));
TS_LEAST_MAKE(PhMultiTstDC, MatDC, "D_MULTI_TST_MAT", "Surface/Wavefront Multi Test Map")
TS_CLASS(AsphereJobDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(AsphereJobDC, DataSet, "D_ASPHERE_TEST_PLAN", "Asphere Job Plan")
TS_CLASS(AsphereAnalysisDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(AsphereAnalysisDC, DataSet, "D_ASPHERE_ANALYSIS", "Asphere Analysis")
TS_CLASS(AsphereRotVarMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(AsphereRotVarMatDC, MatDC, "D_ASPHERE_ROT_VAR_MAP", "Asphere Rotationally Variant Map")
TS_CLASS(IsoMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(IsoMatDC, MatDC, "D_ISO", "ISO 10110-5")
TS_CLASS(RegionMapDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(), TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(RegionMapDC, DataSet, "D_REGION_MAP", "Region Map")
TS_CLASS(DmiTestDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY2("masterModel:dmiCtrl:linearUnitsConverter:"));
TS_LEAST_MAKE(DmiTestDC, DataSet, "D_DMI_TEST", "DMI Test")
TS_CLASS(EnvironTestDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY0("masterModel:"));
TS_LEAST_MAKE(EnvironTestDC, DataSet, "D_ENVIRON_TEST", "Environment Test")
TS_CLASS(MicroLynxDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_LEAST_FACTORY1("masterModel:linearUnitsConverter:"));
TS_LEAST_MAKE(MicroLynxDC, DataSet, "D_MICRO_LYNX", "MicroLYNX")

TS_CLASS(PtTraceDC, DataSet, TS_DATASET_DESC "i*", rt::Archivable::yes, TS_FIELDS(acSrcIndex_, windowInfoSel_),
         TS_FACTORY("masterModel:options:results:plots:", masterModelOptionsResultsPlots),
         TS_OP("acSrcIndex:", acSrcIndex), TS_OP("acSrcIndex", acSrcIndex),
         TS_OP("windowInfoSelector:", windowInfoSelector));

PtTraceDC* PtTraceDC::masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, int32_t, int32_t,
                                                     int32_t) {
  auto* c = static_cast<PtTraceDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (c) c->identSTR("D_PT_HIST_TRACE")->labelSTR("Point Trace");
  return c;
}

PtTraceDC* PtTraceDC::acSrcIndex(int32_t i) {
  acSrcIndex_ = i;
  return this;
}

PtTraceDC* PtTraceDC::windowInfoSelector(rt::Sel s) {
  windowInfoSel_ = s;
  return this;
}
