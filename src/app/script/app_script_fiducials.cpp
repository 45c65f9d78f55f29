// The fiducial search of the script interface: the size, threshold and pattern settings, the
// search of a map for a region, a raised or sunken feature, a copy of a stored pattern or a band
// of heights, and the read-outs of what it found. Positions are camera pixels with rows counted up
// from the bottom, or lengths from the camera's centre.
#include <cmath>
#include <string>

#include "analysis/slider/fiducial.h"
#include "analysis/region_lists.h"
#include "app/app_access.h"
#include "app/app_units.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_camera.h"
#include "app/script/app_script_interface.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fs/open_beneath.h"
#include "core/record_owner.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "units/no_value.h"
#include "units/unit_functions.h"

namespace script_ops {
namespace {

constexpr int32_t kInternalCounts = 102;

// The settings of the search: made by the setting built-ins, kept for the program's life and
// shared by every application and session.
struct SearchSettings {
  int32_t minArea = 0, maxArea = 0;
  int32_t maxWidth = 0, maxHeight = 0;
  int32_t sizeUnit = 0;
  int32_t mode = 0;
  double factor = 0, cutoff = 0;
  int32_t cutoffUnit = 0;
  double overlap = 0;
  double lowClip = 0, highClip = 0;
  int32_t clipUnit = 0;
  std::string pattern;
};

// What the last search found, in camera pixels with rows counted from the bottom.
struct Found {
  double originX = 0, originY = 0, width = 0, height = 0, centreX = 0, centreY = 0;
};

SearchSettings& settings() {
  static SearchSettings s;
  return s;
}
Found& found() {
  static Found f;
  return f;
}

bool noValue(double v) { return is_no_value(v) || std::fabs(v) >= 2147483640.0; }

// setfidsize (min area, max area, max width, max height, unit): nothing changes on a failure.
int setFiducialSize(const Call& call) {
  int32_t minArea = 0, maxArea = 0;
  double w = 0, h = 0;
  if (!call.integer(0, &minArea) || !call.integer(1, &maxArea) || !call.real(2, &w) || !call.real(3, &h))
    return call.malformed();
  const char* text = call.text(4);
  int32_t unit = kPixelUnit;
  if (text && *text) {
    unit = lookup_unit_text(text);
    if (unit <= 0) return call.failf(" Unknown unit specification '%s' ", text);
    if (unit != kPixelUnit && !is_length_unit(unit))
      return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text, Units::nameSTR(15));
  }
  SearchSettings& s = settings();
  s.minArea = minArea < 0 ? 0 : minArea;
  s.maxArea = maxArea < 0 ? 0 : maxArea;
  s.maxWidth = w < 0 ? 0 : int32_t(std::trunc(std::fmin(w, 2147483647.0)));
  s.maxHeight = h < 0 ? 0 : int32_t(std::trunc(std::fmin(h, 2147483647.0)));
  s.sizeUnit = unit;
  return 0;
}

// setfidthresh (mode, a, b, unit): the whole threshold group is reset first, whatever follows.
int setFiducialThreshold(const Call& call) {
  int32_t mode = 0;
  double a = 0, b = 0;
  if (!call.integer(0, &mode) || !call.real(1, &a) || !call.real(2, &b)) return call.malformed();
  SearchSettings& s = settings();
  s.mode = 0, s.factor = 0, s.cutoff = 0, s.cutoffUnit = 0, s.overlap = 0, s.lowClip = 0, s.highClip = 0,
  s.clipUnit = 0;
  if (mode < 0 || mode > 4) return call.failf(" Mode value must be in the range [%d,%d] ", 0, 4);
  int32_t unit = 0;
  const char* text = call.text(3);
  if (mode != 0 && mode != 2 && text && *text) {
    unit = lookup_unit_text(text);
    if (unit <= 0) return call.failf(" Unknown unit specification '%s' ", text);
  }
  s.mode = mode;
  if (mode == 1 || mode == 3) {
    s.factor = a < 0 ? 0 : a;
    s.cutoff = b;
    s.cutoffUnit = unit;
  } else if (mode == 2) {
    s.overlap = a < 0 ? 0 : a;
  } else if (mode == 4) {
    s.lowClip = a, s.highClip = b, s.clipUnit = unit;
  }
  return 0;
}

// setfidpat (file, option): the option must be 0; an empty name leaves no pattern.
int setFiducialPattern(const Call& call) {
  const char* text = call.text(0);
  int32_t option = 0;
  if (!text || !call.integer(1, &option)) return call.malformed();
  if (option != 0) return call.fail(" Option must be 0 ");
  settings().pattern = text;
  return 0;
}

// The height unit of the target's map and its converter, for the level and band modes; false
// after the failure text.
bool heightUnitOf(const Call& call, App* app, rt::Object* target, int32_t* unit, rt::Object** converter) {
  if (target == app_access::object(app)) {
    *unit = kInternalCounts;
    *converter = app_access::units(app).heightUnitsConverter();
    return true;
  }
  rt::Object* pv = rt::ask_obj(target, rt::sel<"peakvalDC">);
  rt::Object* num = rt::ask_obj(pv, rt::sel<"pvNumDC">);
  if (!num) return call.fail(" Cannot obtain internal height unit for data matrix. "), false;
  *unit = num->respondsTo(rt::sel<"internalUnits">) ? num->perform(rt::sel<"internalUnits">).integer() : 0;
  *converter = rt::ask_obj(num, rt::sel<"unitsConverter">);
  return true;
}

// A level or clip value in the map's height unit: the value as it is without units, else
// converted; false after the failure text. `what` names the parameter in the messages.
bool toInternal(const Call& call, double value, int32_t from, int32_t internal, rt::Object* converter,
                const char* plural, const char* single, double* out) {
  if (!from && !internal) return *out = value, true;
  if (!internal) return call.failf(" Cannot convert %s from '%s' ", plural, Units::nameSTR(from)), false;
  if (!from)
    return call.failf(" Cannot convert %s to internal height unit '%s' ", plural, Units::nameSTR(internal)), false;
  double v = kNoValue;
  if (converter && converter->respondsTo(rt::sel<"convert:from:to:">))
    v = converter->perform(rt::sel<"convert:from:to:">, value, from, internal).dbl();
  if (noValue(v))
    return call.failf(" Cannot convert %s from '%s'; internal height unit is %s ", single, Units::nameSTR(from),
                      Units::nameSTR(internal)),
           false;
  *out = v;
  return true;
}

int32_t nearest(double v) { return int32_t(std::lround(v)); }

// findfid (data window id, x, y, width, height, unit): the search inside the rectangle centred on
// (x, y) (the map's window for a width or height of 0).
int findFiducial(const Call& call) {
  App* app = sessionApp(call);
  int32_t id = 0;
  double x = 0, y = 0, w = 0, h = 0;
  if (!app || !call.integer(1, &id) || !call.real(2, &x) || !call.real(3, &y) || !call.real(4, &w) ||
      !call.real(5, &h))
    return call.malformed();
  found() = Found{};
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* target = id == 0 ? app_access::object(app) : script_object_of(id, rt::Object::staticClass());
  if (!target || !target->respondsTo(rt::sel<"datamatPtr">)) return call.fail(" Invalid data window id ");
  if (target != app_access::object(app) && target->respondsTo(rt::sel<"requestData">)) target->perform(rt::sel<"requestData">);
  const bool valid = target->respondsTo(rt::sel<"dataValid">) && target->perform(rt::sel<"dataValid">).integer();
  const auto* m = static_cast<const datamat*>(target->perform(rt::sel<"datamatPtr">).ptr());
  if (!valid || !m || !m->matrix) return call.fail(" No valid data points. ");
  CameraFrame frame;
  if (!cameraFrame(call, app, call.text(6), " Cannot convert from '%s' to pixels; camera res is unknown ", &frame))
    return 1;
  int32_t camW = 0, camH = 0;
  double res = 0;
  cameraSizeAndRes(app, &camW, &camH, &res);

  windowInfo search = m->window;
  if (w > 0) {
    const int32_t n = nearest(frame.toPixelExtent(w));
    search.x = int16_t(nearest(frame.toPixelX(x) - n / 2.0));
    search.width = int16_t(n);
  }
  if (h > 0) {
    const int32_t n = nearest(frame.toPixelExtent(h));
    search.y = int16_t(nearest(frame.flipRow(frame.toPixelY(y)) - n / 2.0));
    search.height = int16_t(n);
  }
  windowInfo window{};
  if (search.width <= 0 || search.height <= 0 || wn_intersect(&search, &m->window, &window) != 0 ||
      window.width <= 0 || window.height <= 0)
    return call.fail(" Search region does not intersect with data matrix. ");

  const SearchSettings& s = settings();
  const int32_t minArea = s.minArea < 1 ? 1 : s.minArea, maxArea = s.maxArea;
  int32_t maxW = s.maxWidth, maxH = s.maxHeight;
  // Limits set before any size unit was given are taken as pixels.
  if (s.sizeUnit != kPixelUnit && s.sizeUnit != 0) {
    if (res == 0)
      return call.failf(" Cannot convert size parameters from %s to pixels; camera res is unknown ",
                        Units::nameSTR(s.sizeUnit));
    maxW = nearest(length_to_pixels(s.maxWidth, res, s.sizeUnit));
    maxH = nearest(length_to_pixels(s.maxHeight, res, s.sizeUnit));
  }

  int32_t internal = 0;
  rt::Object* converter = nullptr;
  if ((s.mode == 1 || s.mode == 3 || s.mode == 4) && !heightUnitOf(call, app, target, &internal, &converter)) return 1;

  windowInfo box{};
  double cx = 0, cy = 0;
  int err = 0;
  switch (s.mode) {
    case 0:
      err = fid_find_region(m, &window, 0, 1, maxW, maxH, minArea, maxArea, &box, &cx, &cy);
      break;
    case 1:
    case 3: {
      int32_t level = kNoData;
      if (!(s.factor > 0)) {
        double v = 0;
        if (!toInternal(call, s.cutoff, s.cutoffUnit, internal, converter, "cutoff parameter", "cutoff parameter", &v))
          return 1;
        level = nearest(v);
      }
      err = fid_find_feature_by_level(m, &window, s.mode == 1 ? 1 : 0, level, s.factor, maxW, maxH, minArea, maxArea,
                                      &box, &cx, &cy);
      break;
    }
    case 2: {
      if (s.pattern.empty()) return call.fail(" No fiducial pattern file specified ");
      std::string path;
      if (!sessionFile(call, s.pattern.c_str(), 0, &path)) return 1;
      u_beneath_scope confine(bi_session_roots(), path.c_str());
      DataOwner pattern;
      if (int e = df_read_data_file(path.c_str(), nullptr, nullptr, nullptr, &pattern.m))
        return call.failf(" Error reading fiducial pattern file '%s': %s ", s.pattern.c_str(), errorNumToText(e));
      if (pattern.m.window.width > window.width || pattern.m.window.height > window.height)
        return call.fail(" Fiducial pattern larger than search window ");
      err = fid_find_pattern(m, &window, &pattern.m, s.overlap, nullptr, &cx, &cy);
      if (!err) {
        const int32_t pw = pattern.m.window.width, ph = pattern.m.window.height;
        box = windowInfo{int16_t(nearest(cx - (pw - 1) / 2.0)), int16_t(nearest(cy - (ph - 1) / 2.0)), int16_t(pw),
                         int16_t(ph)};
      }
      break;
    }
    case 4: {
      double low = s.lowClip, high = s.highClip;
      if (!noValue(low) &&
          !toInternal(call, s.lowClip, s.clipUnit, internal, converter, "clip parameters", "low clip parameter", &low))
        return 1;
      if (!noValue(high) && !toInternal(call, s.highClip, s.clipUnit, internal, converter, "clip parameters",
                                        "high clip parameter", &high))
        return 1;
      // The plane comes off the whole map, so that a feature filling much of a small search
      // rectangle does not tilt or lift the level it is measured from.
      err = fid_find_clipped_region(m, &window, FIT_PLANE, noValue(low) ? kNoData : nearest(low),
                                    noValue(high) ? kNoData : nearest(high), maxW, maxH, minArea, maxArea, &box,
                                    &cx, &cy);
      break;
    }
    default:
      return call.failf(" Invalid mode value %d ", s.mode);
  }
  if (err) return call.failf(" Cannot find fiducial: %s ", errorNumToText(err));
  Found& f = found();
  f.originX = box.x;
  f.originY = frame.flipRow(box.y + box.height - 1);
  f.width = box.width;
  f.height = box.height;
  f.centreX = cx;
  f.centreY = frame.flipRow(cy);
  return 0;
}

// getfidorgx ... getfidctry (unit): one of six outputs (the others are none).
int getFiducialGeometry(const Call& call) {
  App* app = sessionApp(call);
  int which = -1;
  double* out = nullptr;
  for (int k = 0; k < 6; ++k)
    if (const bi_app_arg* r = call.arg(2 + k, 'R')) which = k, out = static_cast<double*>(r->p);
  if (!app || !out) return call.malformed();
  CameraFrame frame;
  if (!cameraFrame(call, app, call.text(1), kResUnknownTo, &frame)) return 1;
  const Found& f = found();
  const double values[6] = {frame.fromPixelX(f.originX),      frame.fromPixelY(f.originY),
                            frame.fromPixelExtent(f.width),    frame.fromPixelExtent(f.height),
                            frame.fromPixelX(f.centreX),      frame.fromPixelY(f.centreY)};
  *out = values[which];
  return 0;
}

}  // namespace

const Operation kFiducialOperations[] = {
    {"tqs_set_fiducial_size", setFiducialSize},
    {"tqs_set_fiducial_threshold", setFiducialThreshold},
    {"tqs_set_fiducial_pattern", setFiducialPattern},
    {"tqs_find_fiducial", findFiducial},
    {"tqs_get_fiducial_geometry", getFiducialGeometry},
};
const size_t kFiducialOperationCount = sizeof kFiducialOperations / sizeof kFiducialOperations[0];

}  // namespace script_ops
