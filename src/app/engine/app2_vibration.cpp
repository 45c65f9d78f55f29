// Phase from the intensity frames with the vibration correction of the error-correction plug-in.
// The plug-in needs the instrument's illumination profile, read once from a data file and kept
// until the application is reset.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/data_file.h"
#include "files/error_correction.h"
#include "model/cells/param_cell.h"
#include "model/startup/error_text.h"

namespace {

constexpr const char* kCannotRead = " Cannot read illumination profile file. ";
constexpr const char* kResolution = " Illumination data resolution does not match vibration data resolution. ";
constexpr const char* kMoreFringesTilt = " Add more fringes or use Vibration Correction Piston. ";
constexpr int32_t kMsgMoreFringes = 776;

double paramNumber(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : 0;
}

}  // namespace

std::string App2::getIlluminationPath() {
  ParamCell* c = valueCellWithIdent("P_ILLUMINATION_FILE");
  std::string name;
  if (c && c->respondsTo(rt::sel<"string">)) {
    rt::Value v = c->perform(rt::sel<"string">);
    name = v.str();
  }
  if (name.empty()) return name;
  if (name.find_first_of("/\\") != std::string::npos) return name;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return std::string();
  // The program keeps '/' inside; a bare name is taken from the working directory.
  return std::string(cwd) + '/' + name;
}

std::string App2::getIlluminationFromFile() {
  illumValid(0);
  const std::string path = getIlluminationPath();
  if (path.empty() || !u_file_status(path.c_str())) return kCannotRead;
  dfAttr attr{};
  DataOwner read;  // freed on every way out
  datamat& map = read.m;
  if (int err = df_read_data_file(path.c_str(), nullptr, &attr, nullptr, &map)) {
    return err == ERR_NO_MEM ? messageText(errorNumToMessage(err)) : kCannotRead;
  }
  // A file without a phase map holds no profile: said as a read failure, never with a text
  // that has blanks left to fill.
  if (!map.matrix) return kCannotRead;
  if (int err = dm_resize_double(&illumMap_, &map.window, 1)) return messageText(errorNumToMessage(err));
  int64_t top = INT_MIN;
  for (int32_t i = 0; i < map.size; ++i)
    if (uint32_t(map.matrix[i]) <= 65534u && map.matrix[i] > top) top = map.matrix[i];
  // A profile without light anywhere is zero everywhere rather than a division by zero.
  for (int32_t i = 0; i < map.size; ++i)
    illumMap_.matrix[i] = uint32_t(map.matrix[i]) <= 65534u && top > 0 ? double(map.matrix[i]) / double(top) : 0.0;
  illumValid(1);
  return std::string();
}

std::string App2::vibrationConvert(acmat* frames, datamat* out, int32_t phaseRes) {
  out->window = frames->window;
  if (int err = dm_align_data(out)) return messageText(errorNumToMessage(err));
  if (!illumValid())
    if (std::string m = getIlluminationFromFile(); !m.empty()) return m;
  const windowInfo& iw = illumMap_.window;
  const windowInfo& ow = out->window;
  doublemat cut{};
  doublemat* profile = &illumMap_;
  if (std::memcmp(&iw, &ow, sizeof iw) != 0) {
    const bool larger = iw.width > ow.width && iw.height > ow.height;
    const bool inside = ow.x >= iw.x && ow.y >= iw.y && ow.x + ow.width <= iw.x + iw.width &&
                        ow.y + ow.height <= iw.y + iw.height;
    if (!larger || !inside || (iw.x == ow.x && iw.y == ow.y)) return kResolution;
    cut.window = ow;
    if (int err = dm_alloc_double(&cut)) return messageText(errorNumToMessage(err));
    for (int y = 0; y < ow.height; ++y)
      std::memcpy(cut.matrix + size_t(y) * ow.width,
                  illumMap_.matrix + size_t(y + ow.y - iw.y) * iw.width + (ow.x - iw.x),
                  size_t(ow.width) * sizeof(double));
    profile = &cut;
  }
  ecCorrectionBlock block{};
  block.illumination = profile;
  block.illuminationLoaded = illumValid();
  const int32_t mode = keyOfVibration() == 2 ? 4 : 1;
  block.method = mode;
  block.wholeSetting = int32_t(paramNumber(this, "P_MIN_AREA_SIZE"));
  const int err = ec_run_tool(frames, out, dfattrPtr(), &block, paramNumber(this, "P_MIN_MOD_PCT") / 100, phaseRes);
  dm_free_double(&cut);
  if (!err) return std::string();
  if (err == ERR_TOO_FEW_FRINGES) return mode == 4 ? kMoreFringesTilt : messageText(kMsgMoreFringes);
  return messageText(errorNumToMessage(err));
}

int32_t App2::keyOfVibration() {
  ParamCell* c = valueCellWithIdent("P_VIBRATION_CORRECTION");
  return c && c->respondsTo(rt::sel<"selectionKey">) ? c->perform(rt::sel<"selectionKey">).integer() : 0;
}

void App2::terminate() {
  dm_free_double(&illumMap_);
  invalidateRegionList();
  dm_free_short(&regionMap_);
  endAverage();
  App::terminate();
}
