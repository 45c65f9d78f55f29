/*
 * Registers the plot cell classes with the runtime and builds their instances for a model. A
 * factory passes its class, label and identifier to PlotDC::made, which obtains the cell from
 * DataCell and sets what the plots share; the factory then stores units and converters itself. If
 * DataCell gives no cell, null passes through made and the factory to the caller. The setters
 * return the cell they change, so calls can be chained.
 */
#include "plots/plot_data_cells.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

#define TS_PLOTDC_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@i@i@"
TS_CLASS(PlotDC, DataCell, TS_PLOTDC_DESC, rt::Archivable::yes,
         TS_FIELDS(xyUnits_, xyConverter_, zUnits_, zConverter_));

// The closing cast is unchecked, so cls must be PlotDC or a class derived from it. Units are left
// to the callers, which take different sets of them.
PlotDC* PlotDC::made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  DataCell* c = DataCell::masterModelNew(cls, model);
  if (!c) return nullptr;
  c->labelSTR(label)->identSTR(ident)->menuKey(2)->dataSelector(rt::sel<"datamatPtr">);
  return static_cast<PlotDC*>(c);
}

#define TS_MAP_PLOT_DEF(Name, label, ident)                                                                \
  TS_CLASS(Name, PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(),                                 \
           ::rt::class_op<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:",                  \
                          &Name::masterModelUnits>());                                                     \
  Name* Name::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc,       \
                               int32_t z, rt::Object* zc) {                                                \
    auto* c = static_cast<Name*>(made(cls ? cls : staticClass(), model, label, ident));                    \
    if (c) {                                                                                               \
      c->xyUnits_ = xy;                                                                                    \
      c->xyConverter_ = xyc;                                                                               \
      c->zUnits_ = z;                                                                                      \
      c->zConverter_ = zc;                                                                                 \
    }                                                                                                      \
    return c;                                                                                              \
  }
TS_CLASS(FcPlotDC, PlotDC, TS_PLOTDC_DESC "i", rt::Archivable::yes, TS_FIELDS(sliceAbility_),
         ::rt::class_op<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:", &FcPlotDC::masterModelUnits>(),
         TS_OP("sliceAbility:", sliceAbility), TS_OP("sliceAbility", sliceAbility));
// FcCircleDC inherits this factory, and staticClass() here means FcPlotDC's. To get a FcCircleDC
// its class must be passed as cls; null makes a plain FcPlotDC.
FcPlotDC* FcPlotDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc, int32_t z,
                                     rt::Object* zc) {
  auto* c = static_cast<FcPlotDC*>(made(cls ? cls : staticClass(), model, "Filled Plot", "D_FC_PLOT"));
  if (c) {
    c->xyUnits_ = xy;
    c->xyConverter_ = xyc;
    c->zUnits_ = z;
    c->zConverter_ = zc;
  }
  return c;
}
TS_CLASS(FcCircleDC, FcPlotDC, TS_PLOTDC_DESC "iii", rt::Archivable::yes, TS_FIELDS(zoom_, scale_),
         TS_OP("zoom:", zoom), TS_OP("scale:", scale), TS_OP("zoom", zoom), TS_OP("scale", scale));
TS_MAP_PLOT_DEF(ObPlotDC, "Oblique Plot", "D_OB_PLOT")
TS_MAP_PLOT_DEF(D3PlotDC, "3-D Plot", "D_3D_PLOT")
TS_MAP_PLOT_DEF(D3SModelPlotDC, "Solid Model Plot", "D_3D_SMODEL_PLOT")
TS_MAP_PLOT_DEF(SdPlotDC, "Solid Plot", "D_SD_PLOT")

FcPlotDC* FcPlotDC::sliceAbility(int32_t bits) {
  // The bits replace the whole set: 6 (binary 110) leaves modes 1 and 2, where the default 0x3E
  // offers 1 to 5.
  sliceAbility_ = bits;
  return this;
}
// Returns FcCircleDC while sliceAbility returns FcPlotDC, so in a chain zoom and scale must come
// before sliceAbility.
FcCircleDC* FcCircleDC::zoom(int32_t on) {
  zoom_ = on;
  return this;
}
FcCircleDC* FcCircleDC::scale(int32_t on) {
  scale_ = on;
  return this;
}

TS_CLASS(HistPlotDC, PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:xUnits:xUnitsConverter:", masterModelUnits));
HistPlotDC* HistPlotDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc) {
  auto* c = static_cast<HistPlotDC*>(made(cls ? cls : staticClass(), model, "Histogram", "D_HIST_PLOT"));
  if (c) {
    // The single axis of a histogram uses the xy fields; the z fields are not set here.
    c->xyUnits_ = x;
    c->xyConverter_ = xc;
  }
  return c;
}
