// The application's side of the set-up-named calibration files: which calibrator, board, camera,
// objective and zoom the name describes.
#include <cstdlib>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/calibration/calibration_file_names.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "runtime/class.h"

namespace {

cal_names::Kind calibrator_kind(rt::Object* cal) {
  if (rt::kind_of_named(cal, "VexorCal") || rt::kind_of_named(cal, "VexorCal2")) return cal_names::kMicroscope;
  if (rt::kind_of_named(cal, "FTPCal")) return cal_names::kGauge;
  return cal_names::kOther;
}

// A missing calibrator, or one that does not answer nominalMag, gives 0 instead of a refusal, and
// that 0 goes on into the name builders.
double nominal_mag(rt::Object* cal) {
  return cal && cal->respondsTo(rt::sel<"nominalMag">) ? cal->perform(rt::sel<"nominalMag">).dbl() : 0;
}

// Empties the name along with the refusal, so that no '@' request is left behind to be taken for a
// file name. The message is newly made for each call.
rt::CharString* refuse(std::string& name, const char* text) {
  name.clear();
  return rt::make<rt::CharString>(text);
}

// The number at the start of a valid attribute's text, else 0. A text cell is read as its own
// text: its description is quoted, and a number after a quote reads as 0.
double attr_number(App* app, const char* ident, bool* named) {
  ParamCell* c = app->cellWithIdent(ident);
  if (named) *named = false;
  // An absent or invalid cell returns 0 with the flag still false, so a caller can tell it from a
  // cell that says "Empty" or "Free".
  if (!c || !c->dataValid()) return 0;
  std::string text;
  if (c->respondsTo(rt::sel<"string">)) {
    const char* own = c->perform(rt::sel<"string">).str();
    text = own ? own : "";
  } else if (rt::CharString* t = c->valueDescr()) {
    text = t->str();
    t->free();
  }
  // The comparison is exact. Both words also read as 0 through atof, so the flag is what marks
  // them; a text such as "20X" gives 20 with the flag false.
  if (named) *named = text == "Empty" || text == "Free";
  return std::atof(text.c_str());
}

}  // namespace

// Replaces a name starting with '@' by a generated one; other names stay as they are. Null means
// there is nothing to report, otherwise the result is the message to show. With a system record
// the name describes the present camera and calibrator; without one it describes the current data
// through their attributes. Unlike the scan calibration names below, a refusal here leaves the '@'
// name in place.
rt::CharString* App::genSysErrFileName(std::string& name, void* sysInfoRecord) {
  if (name.empty() || name[0] != '@') return nullptr;
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  const bool dataMode = !si;
  if (dataMode) {
    // Data name a file only when the camera context is the instrument's (2), their source is 0 and
    // a current system record exists, since the board type below is read from that record.
    if (camera_.context == 2 && meas_.attr.source == 0 && sysInfoPtr()) si = static_cast<sysInfo*>(sysInfoPtr());
    else
      return rt::make<rt::CharString>(
          " Cannot automatically generate a Sys Err File name \n unless data was measured (not loaded or generated). ");
  }
  const cal_names::Kind kind = calibrator_kind(wins_.calibrator);
  const int width = dataMode ? meas_.attr.camera_width : camera_.params.width;
  const int height = dataMode ? meas_.attr.camera_height : camera_.params.height;
  double mag = 0, zoom = 0;
  if (kind == cal_names::kMicroscope) {
    mag = dataMode ? attr_number(this, "A_OBJECTIVE", nullptr) : nominal_mag(wins_.calibrator);
    if (dataMode) {
      bool named = false;
      zoom = attr_number(this, "A_IMAGE_ZOOM", &named);
      // Only this board type refuses a zoom reading "Empty" or "Free"; with another board the name
      // is built with zoom 0.
      if (named && si->board_type == kBoardCan)
        return rt::make<rt::CharString>(" Cannot automatically generate a Sys Err File name \n with no Image Zoom value. ");
    } else {
      zoom = nominalZoomMag();
    }
  } else if (kind == cal_names::kGauge) {
    // The objective attribute of data is used as it stands, while the calibrator's nominal
    // magnification is first converted by gaugeFieldSize. The zoom stays 0 for a gauge.
    mag = dataMode ? attr_number(this, "A_OBJECTIVE", nullptr) : cal_names::gaugeFieldSize(nominal_mag(wins_.calibrator));
  }
  const std::string made = cal_names::sysErrName(kind, si->board_type, width, height, mag, zoom);
  // A name of 20 characters passes and one of 21 is refused. The test comes before the assignment,
  // so the caller's name is still unchanged on refusal.
  if (made.size() > 20) return rt::make<rt::CharString>(" filename too long ");
  name = made;
  return nullptr;
}

namespace {
// Acquisition parameters, when given, win over the user's cell. A missing cell reads as key 0 and
// so counts as not upward.
bool scan_upward(App* app, const void* ap) {
  return ap ? static_cast<const acqParms*>(ap)->scan_direction == 1 : app_cells::keyOf(app, "P_SCAN_DIRECTION") == 1;
}
}  // namespace

// The scan calibrations are named only on a microscope's instrument: null when one is present,
// else the refusal (the name emptied).
rt::CharString* App::scanCalNameRefusal(std::string& name, void* sysInfoRecord, const char* noInstr,
                                        const char* incompatible) {
  // The caller's record comes first, then the application's own; only when both are null is there
  // no instrument.
  auto* si = static_cast<sysInfo*>(sysInfoRecord ? sysInfoRecord : sysInfoPtr());
  if (!si) return refuse(name, noInstr);
  if (calibrator_kind(wins_.calibrator) != cal_names::kMicroscope ||
      (si->board_type != kBoardVktr && si->board_type != kBoardCan))
    return refuse(name, incompatible);
  return nullptr;
}

rt::CharString* App::genSysCharFileName(std::string& name, void* sysInfoRecord, const void* ap) {
  if (name.empty() || name[0] != '@') return nullptr;
  if (rt::CharString* m = scanCalNameRefusal(name, sysInfoRecord,
                                             " Cannot use default Sys Char file unless you have an active instrument. ",
                                             " Gen Sys Char is incompatible with instrument type. "))
    return m;
  name = cal_names::sysCharName(nominal_mag(wins_.calibrator), scan_upward(this, ap));
  return nullptr;
}

rt::CharString* App::genAntiVibrationFileName(std::string& name, void* sysInfoRecord, const void* ap) {
  if (name.empty() || name[0] != '@') return nullptr;
  if (rt::CharString* m = scanCalNameRefusal(
          name, sysInfoRecord, " Cannot use default anti-vibration calibration file unless you have an active instrument. ",
          " Gen Anti-Vibration Cal File is incompatible with instrument type. "))
    return m;
  const double zoom = nominalZoomMag();
  // The zoom is tested after the instrument, so a missing instrument is reported first. Here 0 is
  // refused for both accepted board types.
  if (zoom == 0)
    return refuse(name, " Cannot automatically generate an anti-vibration calibration file name \n with no Image Zoom value. ");
  name = cal_names::antiVibrationName(nominal_mag(wins_.calibrator), zoom, scan_upward(this, ap));
  return nullptr;
}
