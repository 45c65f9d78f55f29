/*
 * Exports a map, or a profile through the centre of its world extent, as an XYZ text file with
 * units converted. The data source is reached only through the selectors set beforehand, and each
 * is checked before use. An export first tests that the data are valid, then hands the file
 * manager a selector with which it calls this object back with the chosen path; that callback does
 * the writing. A profile is first sampled into the slice member, which links createSlice to
 * saveSliceToXyzFile and is released when the export ends. Failures come back as message numbers,
 * or as texts from the two writing methods.
 */
#include "model/cells/datamat_exporter.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/profile/line_slice.h"
#include "core/record_alloc.h"
#include "files/data_file/export_xyz.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"

TS_STRUCT(slice, capacity, count, items);

// The file manager reaches the two save methods by selector, so their entries here must keep the
// exact names that userExportMap and exportProfile pass. The field list follows the order of the
// codes in the descriptor, with the slice record last.
TS_CLASS(DatamatExporter, rt::Object, "#SS@@***@@iiii{ii$}", rt::Archivable::no,
         TS_FIELDS(masterModel_, dataSource_, dataValidSel_, dataSel_, worldExtentSel_, xyConverter_, zConverter_,
                   xyUnitIn_, xyUnitOut_, zUnitIn_, zUnitOut_, slice_),
         TS_OP("masterModel:", masterModel), TS_OP("dataSource:", dataSource),
         TS_OP("dataValidSelector:", dataValidSelector), TS_OP("dataSelector:", dataSelector),
         TS_OP("worldCoordExtentSelector:", worldCoordExtentSelector), TS_OP("xyUnitsConverter:", xyUnitsConverter),
         TS_OP("zUnitsConverter:", zUnitsConverter), TS_OP("xyUnitIn:", xyUnitIn), TS_OP("xyUnitOut:", xyUnitOut),
         TS_OP("zUnitIn:", zUnitIn), TS_OP("zUnitOut:", zUnitOut), TS_OP("createSlice:", createSlice),
         TS_OP("saveDatamatToXyzFile:", saveDatamatToXyzFile), TS_OP("saveSliceToXyzFile:", saveSliceToXyzFile),
         TS_OP("saveDataUsingSelector:", saveDataUsingSelector), TS_OP("userExportMap", userExportMap),
         TS_OP("exportProfile:", exportProfile), TS_OP("userExportProfileX", userExportProfileX),
         TS_OP("userExportProfileY", userExportProfileY));

// The slice is initialised here so that the destructor can free it even if no profile was ever
// made.
DatamatExporter::DatamatExporter() { dm_init_slice(&slice_); }
DatamatExporter::~DatamatExporter() { dm_free_slice(&slice_); }

// The setters store what they get unchecked and answer the exporter, so calls can be chained.
// Missing objects or selectors are dealt with where they are used.
DatamatExporter* DatamatExporter::masterModel(rt::Object* m) {
  masterModel_ = m;
  return this;
}
DatamatExporter* DatamatExporter::dataSource(rt::Object* s) {
  dataSource_ = s;
  return this;
}
DatamatExporter* DatamatExporter::dataValidSelector(rt::Sel s) {
  dataValidSel_ = s;
  return this;
}
DatamatExporter* DatamatExporter::dataSelector(rt::Sel s) {
  dataSel_ = s;
  return this;
}
DatamatExporter* DatamatExporter::worldCoordExtentSelector(rt::Sel s) {
  worldExtentSel_ = s;
  return this;
}
DatamatExporter* DatamatExporter::xyUnitsConverter(rt::Object* c) {
  xyConverter_ = c;
  return this;
}
DatamatExporter* DatamatExporter::zUnitsConverter(rt::Object* c) {
  zConverter_ = c;
  return this;
}
DatamatExporter* DatamatExporter::xyUnitIn(int32_t u) {
  xyUnitIn_ = u;
  return this;
}
DatamatExporter* DatamatExporter::xyUnitOut(int32_t u) {
  xyUnitOut_ = u;
  return this;
}
DatamatExporter* DatamatExporter::zUnitIn(int32_t u) {
  zUnitIn_ = u;
  return this;
}
DatamatExporter* DatamatExporter::zUnitOut(int32_t u) {
  zUnitOut_ = u;
  return this;
}

// Answers null when the source or selector is not set or the source does not implement it. It says
// nothing about validity, which mapValid tests separately. The record is not freed here.
datamat* DatamatExporter::map() {
  if (!dataSource_ || !dataSel_ || !dataSource_->respondsTo(dataSel_)) return nullptr;
  return static_cast<datamat*>(dataSource_->perform(dataSel_).ptr());
}

bool DatamatExporter::mapValid() {
  return dataSource_ && dataValidSel_ && dataSource_->respondsTo(dataValidSel_) &&
         dataSource_->perform(dataValidSel_).integer() != 0;
}

// Without a master model that takes errorNum: the message is dropped silently.
void DatamatExporter::notify(int32_t message) {
  if (masterModel_ && masterModel_->respondsTo(rt::sel<"errorNum:">))
    masterModel_->perform(rt::sel<"errorNum:">, message);
}

// The extent and the centre are both packed as x in the high and y in the low 16 bits. An extent
// of 640 by 480 gives (639 / 2, 479 / 2), that is 319 and 239. Without an extent the result is 0,
// 0, since -1 / 2 truncates to zero.
uint32_t DatamatExporter::worldCoordCenter() {
  uint32_t ext = 0;
  if (dataSource_ && worldExtentSel_ && dataSource_->respondsTo(worldExtentSel_))
    ext = dataSource_->perform(worldExtentSel_).pt();
  int32_t ex = static_cast<int16_t>(ext >> 16);
  int32_t ey = static_cast<int16_t>(ext & 0xFFFF);
  // Going through uint16_t keeps a negative y from spreading its sign bits over x when the halves
  // are joined.
  auto cx = static_cast<uint16_t>(static_cast<int16_t>((ex - 1) / 2));
  auto cy = static_cast<uint16_t>(static_cast<int16_t>((ey - 1) / 2));
  return (static_cast<uint32_t>(cx) << 16) | cy;
}

namespace {
// The scale from one unit to another through a converter, and the unit the file is written in.
double unit_scale(rt::Object* converter, int32_t in, int32_t out, int32_t* used) {
  *used = in;
  // With equal units or no usable converter the scale is 1 and the input unit is reported, so the
  // file's unit label still matches its numbers.
  if (in == out || !converter || !converter->respondsTo(rt::sel<"convert:from:to:">)) return 1.0;
  double s = converter->perform(rt::sel<"convert:from:to:">, 1.0, in, out).dbl();
  if (s >= DBL_MAX) return 1.0;  // no value: the converter cannot
  *used = out;
  // The output unit is reported only here, once the converter has given a usable factor.
  return s;
}

const char* abbreviation(int32_t code) {
  // Two buffers used in turn keep the xy and z abbreviations valid together. A third call on the
  // same thread overwrites the first result, so the pointers must be used before more are asked
  // for.
  static thread_local std::string text[2];
  static thread_local int which = 0;
  const rt::Class* units = rt::class_named("Units");
  if (!units || !units->respondsTo(rt::sel<"abbrevSTR:">)) return "";
  rt::Value v = units->perform(rt::sel<"abbrevSTR:">, code);
  which ^= 1;
  if (v.str())
    text[which] = v.str();
  else if (auto* t = v.as<rt::CharString>())
    text[which] = t->str();
  else
    text[which].clear();
  return text[which].c_str();
}
}  // namespace

// The z offset parameter is not written, so callers set theirs to 0 first. The y scale is the
// negated x scale, which turns the direction of y around against the row numbers.
DatamatExporter* DatamatExporter::getOffsetsAndScalersForOriginAtCenter(double* x0, double* y0, double*, double* xs,
                                                                        double* ys, double* zs,
                                                                        const char** xyAbbrev,
                                                                        const char** zAbbrev) {
  uint32_t c = worldCoordCenter();
  *x0 = static_cast<int16_t>(c >> 16);
  *y0 = static_cast<int16_t>(c & 0xFFFF);
  int32_t xyUsed = 0, zUsed = 0;
  double s = unit_scale(xyConverter_, xyUnitIn_, xyUnitOut_, &xyUsed);
  *xs = s;
  *ys = -s;
  *xyAbbrev = abbreviation(xyUsed);
  *zs = unit_scale(zConverter_, zUnitIn_, zUnitOut_, &zUsed);
  *zAbbrev = abbreviation(zUsed);
  return this;
}

// Direction 1 samples the centre column from top to bottom of the window, any other value the
// centre row. The answer is 0 on success, a positive message number for the caller to report, or
// -1 when the error text has already been sent.
int32_t DatamatExporter::createSlice(int32_t direction) {
  datamat* m = map();
  if (!m) return 791;
  uint32_t c = worldCoordCenter();
  int32_t cx = static_cast<int16_t>(c >> 16), cy = static_cast<int16_t>(c & 0xFFFF);
  const windowInfo& w = m->window;
  int32_t x1, y1, x2, y2, n;
  if (direction == 1) {
    // The centre belongs to the world extent, and the map's window may lie beside it. A window
    // with x 100 and width 50 covers columns 100 to 149, so a centre of 319 is refused.
    if (cx < w.x || cx > w.x + w.width - 1) return 1167;
    x1 = x2 = cx;
    y1 = w.y;
    y2 = w.y + w.height - 1;
    n = w.height;
  } else {
    if (cy < w.y || cy > w.y + w.height - 1) return 585;
    y1 = y2 = cy;
    x1 = w.x;
    x2 = w.x + w.width - 1;
    n = w.width;
  }
  // The slice needs room for one sample per pixel of the line before mt_line_slice fills it.
  if (int err = dm_resize_slice(&slice_, n, 0)) {
    // A library error has no message number of its own: its text goes to the application.
    if (masterModel_ && masterModel_->respondsTo(rt::sel<"errorMessageSTR:">))
      masterModel_->perform(rt::sel<"errorMessageSTR:">, errorNumToText(err));
    return -1;
  }
  int first = 0, last = 0;
  mt_line_slice(m, x1, y1, x2, y2, &slice_, &first, &last);
  // A line can cross the window and still meet no valid pixel; such a profile is refused with its
  // own message for each direction.
  int32_t valid = 0;
  sm_count_valid(&slice_, &valid);
  if (valid == 0) return direction == 1 ? 1166 : 584;
  return 0;
}

// Called back with the chosen path. Answers nil on success or a new text describing the failure.
rt::CharString* DatamatExporter::saveDatamatToXyzFile(const char* path) {
  datamat* m = map();
  if (!m) return rt::make<rt::CharString>(messageText(791));
  double x0, y0, z0 = 0, xs, ys, zs;
  const char *xyA, *zA;
  // The centre is in absolute pixels here. With a centre column of 319 and a window starting at
  // 100, the writer below gets 219.
  getOffsetsAndScalersForOriginAtCenter(&x0, &y0, &z0, &xs, &ys, &zs, &xyA, &zA);
  // The writer counts columns and rows within the map's window; shifting the centre by the
  // window's origin makes them absolute pixel positions, as a profile's points are.
  int err = df_export_datamat_xyz(m, x0 - m->window.x, y0 - m->window.y, z0, xs, ys, zs, xyA, xyA, zA, path);
  return err ? rt::make<rt::CharString>(errorNumToText(err)) : nullptr;
}

// Writes the samples createSlice left in slice_, so it must run before exportProfile releases
// them. The centre goes in unshifted, unlike for a map.
rt::CharString* DatamatExporter::saveSliceToXyzFile(const char* path) {
  double x0, y0, z0 = 0, xs, ys, zs;
  const char *xyA, *zA;
  getOffsetsAndScalersForOriginAtCenter(&x0, &y0, &z0, &xs, &ys, &zs, &xyA, &zA);
  int err = df_export_slice_xyz(&slice_, x0, y0, z0, xs, ys, zs, xyA, xyA, zA, path);
  return err ? rt::make<rt::CharString>(errorNumToText(err)) : nullptr;
}

DatamatExporter* DatamatExporter::saveDataUsingSelector(rt::Sel op) {
  if (!masterModel_ || !masterModel_->respondsTo(rt::sel<"fileManager">)) return this;
  rt::Object* fm = masterModel_->perform(rt::sel<"fileManager">).obj();
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"confirmOverwrite:">, 1);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  // The exporter passes itself as the client and op as the operation to call with the path. There
  // is no default file name.
  fm->perform(rt::sel<"save:for:using:dfltName:dirs:">, 22, this, op, static_cast<rt::Object*>(nullptr), 1);
  return this;
}

DatamatExporter* DatamatExporter::userExportMap() {
  if (mapValid())
    saveDataUsingSelector(rt::sel<"saveDatamatToXyzFile:">);
  else
    notify(791);
  return this;
}

DatamatExporter* DatamatExporter::exportProfile(int32_t direction) {
  // Validity is tested first because createSlice only checks that a map exists.
  int32_t msg = mapValid() ? createSlice(direction) : 791;
  if (msg == 0)
    saveDataUsingSelector(rt::sel<"saveSliceToXyzFile:">);
  else if (msg > 0)
    notify(msg);
  // Releases the samples on every path, including a refused profile. The save callback needs them,
  // so this must stay after the file manager call.
  dm_free_slice(&slice_);
  return this;
}
