// The calibration data the acquisition subtracts or applies: the system error map, checked
// against the acquisition it is to serve, and the intensity field-flattening pair (dark reference
// and intensity system error) with the flat scalar computed from them. Each file is read only
// when its full path or its stamp changed, and a failed read or check empties what was held, so
// that no half-checked data are used by the next acquisition.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/flat_field.h"
#include "app/engine/app2.h"
#include "analysis/white_light/swl_process.h"
#include "app/app_cell_values.h"
#include "app/busy_box.h"
#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "instrument/acquisition/acq_parms.h"
#include "runtime/class.h"
#include "toolkit/choosers/file_dialog.h"
#include "views/params/sel_pc.h"

namespace {

// The longest system error file name: it must fit the 28-byte name fields of the settings and of
// the data-file attributes with room to spare.
constexpr size_t kSysErrNameMax = 20;

// Null stands for a cell that is missing or does not answer "string", so callers test the result
// before making a std::string of it.
const char* cell_text(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : nullptr;
}

// The selection text of a choice cell; null for a missing cell or one of another kind.
const char* selection_text(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c)->selectionSTR() : nullptr;
}

// A call with the text alone picks this overload over the template, so a percent sign in the text
// is shown as it stands and is not read as a format.
rt::CharString* message(const char* text) { return rt::make<rt::CharString>(text); }

template <class... A>
rt::CharString* message(const char* format, A... args) {
  // A longer text is cut at 2047 characters, so long paths cannot overrun the buffer.
  char text[2048];
  std::snprintf(text, sizeof text, format, args...);
  return rt::make<rt::CharString>(text);
}

// The box shown while a calibration file is read; none while the program is quiet.
class ReadingBox {
 public:
  // The quiet flag is read once, here. The destructor hands back the pointer this gave, so a
  // change of the flag while the file is read cannot leave a box on the screen.
  explicit ReadingBox(const char* text) : box_((App2::quietFlag & 1) ? nullptr : show_busy_box(text)) {}
  // A copy would remove the same box a second time.
  ReadingBox(const ReadingBox&) = delete;
  ReadingBox& operator=(const ReadingBox&) = delete;
  ~ReadingBox() { remove_busy_box(box_); }

 private:
  MsgBox* box_;
};

// Two fixed text fields hold the same name.
template <size_t N, size_t M>
bool same_text(const char (&a)[N], const char (&b)[M]) {
  // The comparison ends at a terminator or at the end of the shorter field, so a name that fills
  // its field to the last byte needs no terminator.
  return std::strncmp(a, b, N < M ? N : M) == 0;
}

// A null text counts as empty, so a missing cell matches only a field that is empty too.
bool same_text(const char (&field)[12], const char* text) { return std::strncmp(field, text ? text : "", 12) == 0; }
bool same_text(const char (&field)[8], const char* text) { return std::strncmp(field, text ? text : "", 8) == 0; }

bool same_camera_mode(const dfAttr& a, const dfAttr& b) {
  return a.camera_width == b.camera_width && a.camera_height == b.camera_height && a.pixel_height == b.pixel_height &&
         a.pixel_width == b.pixel_width;
}

// These texts are shared by the check against the instrument and the check against a scan file, so
// both answer the same difference in the same words.
const char* kFringesMessage = " Intensity data must have fringes removed. ";
const char* kCameraModeMessage = " Camera Mode must match for Intensity Field Flattening. ";
const char* kRangeMessage = " Range must match for Intensity Field Flattening. ";
const char* kZoomMessage = " Image Zoom must match for Intensity Field Flattening. ";
const char* kObjectiveMessage = " Objective must match for Intensity Field Flattening. ";

}  // namespace

// The first directory that is not empty is taken: the cell's text, then the file manager's start
// directory, then the working directory. The caches are keyed by paths built from this result, so
// a change of any of these sources can cause a new read.
std::string App2::calibrationDirectory(const char* cellIdent) {
  const char* given = cell_text(this, cellIdent);
  std::string dir = given ? given : "";
  if (dir.empty()) {
    auto* fm = fileManager() && fileManager()->isKindOf(FileManager::staticClass()) ? static_cast<FileManager*>(fileManager())
                                                                                    : nullptr;
    rt::CharString* start = fm ? fm->startDir() : nullptr;
    dir = start ? start->str() : "";
    if (dir.empty()) dir = u_getcwd();
  }
  // Directories written on the instrument's own systems use backslashes.
  for (char& c : dir)
    if (c == '\\') c = '/';
  // The dot is replaced by the directory it stands for, so the full path changes when the
  // program's working directory does and a file held from the former one is not taken for the new.
  if (dir == "." || dir == "./") dir = u_getcwd();
  return dir;
}

// The result is never null: without a record from the application, the attributes are kept in the
// engine's own. The reading and the checks must both come through here, or they would look at
// different records.
dfAttr* App2::sysErrAttrRecord() {
  auto* a = static_cast<dfAttr*>(sysErrAttrPtr());
  return a ? a : &calFiles_.ownSysErrAttr;
}

dfAttr* App2::fieldFlatAttrRecord() {
  auto* a = static_cast<dfAttr*>(intensSysErrAttrPtr());
  return a ? a : &calFiles_.ownFieldFlatAttr;
}

std::string App2::sysErrFilePath(const std::string& name) {
  return fdlg::joinPath(calibrationDirectory("P_SYS_ERR_DIR"), name);
}

// The answer is null when the map held may serve the acquisition, otherwise the text to show. The
// file is read only when needed, but the checks run on each call that gets that far, because the
// settings or the camera may have changed while the file did not.
rt::CharString* App2::setSysErrMat(void* sysInfoRecord, acqParms* ap) {
  const char* given = cell_text(this, "P_SYS_ERR_FILE");
  std::string name = given ? given : "";
  if (rt::CharString* m = genSysErrFileName(name, sysInfoRecord)) return m;
  // A name of 20 characters passes and one of 21 is refused. This comes before the copy into the
  // settings, whose name field is of fixed size.
  if (name.size() > kSysErrNameMax) return message(" Sys Err File name is longer than 20 characters. ");
  const std::string dir = calibrationDirectory("P_SYS_ERR_DIR");
  // The name is the user's: it names a file of the calibration directory, never one elsewhere.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..")
    return message(" Cannot read system error file %s \n from directory %s ", name.c_str(), dir.c_str());
  // The name is stored before the file is read, so the settings name the file asked for even when
  // the read then fails.
  if (ap) (void)acq_copy_text(ap->sys_err_file_name, name.c_str());
  const std::string full = sysErrFilePath(name);
  dfAttr* attr = sysErrAttrRecord();
  CalibrationFiles& cf = calFiles_;

  // The path is remembered after a failed read too, so the cache entry alone does not prove that a
  // map is held. The matrix test makes an emptied map be read again.
  if (!(cf.sysErrMat.matrix && cf.sysErr.reusable(full))) {
    int err = 0;
    {
      // The inner block takes the box down before any failure text is made and returned.
      ReadingBox box(" Reading system error file. ");
      // The old map and its attributes go before the read, so nothing of the former file can be
      // mixed with the new one.
      cf.emptySysErr(attr);
      err = df_read_data_file(full.c_str(), nullptr, attr, nullptr, &cf.sysErrMat);
    }
    cf.sysErr.remember(full);
    if (err) {
      cf.emptySysErr(attr);
      if (err == ERR_NO_MEM) return message(" Out of memory. ");
      return message(" Cannot read system error file %s \n from directory %s ", name.c_str(), dir.c_str());
    }
  }

  // Each refusal is a format that takes the file name and then the directory. A new one must keep
  // two %s in that order, since the arguments are passed in one place for all of them.
  const char* refusal = nullptr;
  // Without acquisition settings both switches count as 0, and the phase resolution is asked of
  // the application instead.
  const int32_t coherence = ap ? ap->instr_switches[0] : 0;
  const int32_t filter = ap ? ap->instr_switches[1] : 0;
  // The first mismatch found is the one answered. The matrix comes first because the attributes
  // mean nothing here without a height map.
  if (!cf.sysErrMat.matrix) refusal = " System error data file %s \n read from directory %s \n does not contain a height map. ";
  else if (attr->phase_res != (ap ? ap->phase_res_index : quorPhaseRes()))
    refusal = " System error data file %s \n read from directory %s \n has mismatched phase resolution. ";
  else if (attr->camera_width != camera().width || attr->camera_height != camera().height)
    refusal = " System error data file %s \n read from directory %s \n has mismatched camera size. ";
  else if (attr->coherence_mode != coherence)
    refusal = " System error data file %s \n read from directory %s \n has mismatched coherence mode. ";
  else if (attr->surface_filter != filter)
    refusal = " System error data file %s \n read from directory %s \n has mismatched surface filter. ";
  if (!refusal) return nullptr;
  // Emptying the map also makes the next call read the file again, so the same file can pass once
  // the settings agree with it.
  cf.emptySysErr(attr);
  return message(refusal, name.c_str(), dir.c_str());
}

// The pointer is to the engine's own map, which a later setSysErrMat may empty or fill anew, so it
// should be asked for again rather than kept.
datamat* App2::sysErrMat() { return calFiles_.sysErrMat.matrix ? &calFiles_.sysErrMat : nullptr; }

// ---- intensity field flattening

namespace {

// The buffer must have room for kFieldFlatNameBytes; a longer text is cut to fit and a missing
// cell gives an empty one. The buffer itself is returned, so the call can stand directly in an
// expression.
char* copy_cell_text(App2* app, const char* ident, char* buffer) {
  if (!buffer) return nullptr;
  const char* t = cell_text(app, ident);
  std::snprintf(buffer, App2::kFieldFlatNameBytes, "%s", t ? t : "");
  return buffer;
}

}  // namespace

char* App2::getFieldFlatIDRFileName(char* buffer) { return copy_cell_text(this, "P_INTENS_DARK_REF_FILE", buffer); }
char* App2::getFieldFlatISEFileName(char* buffer) { return copy_cell_text(this, "P_INTENS_SYS_ERR_FILE", buffer); }
char* App2::getFieldFlatDirName(char* buffer) { return copy_cell_text(this, "P_INTENS_FIELD_FLAT_DIR", buffer); }

// Null with both flags 0 means the pair held still serves and the caller's records were left
// untouched. Null with both flags 1 means both files were just read and must be checked and made
// into a scalar. A failure returns its text with the flags still 0.
rt::CharString* App2::readIntensityFieldFlatData(dfAttr* darkAttr, acmat* iseMat, int32_t* checkAttrs,
                                                 int32_t* calcScalar) {
  *checkAttrs = *calcScalar = 0;
  CalibrationFiles& cf = calFiles_;
  const std::string dir = calibrationDirectory("P_INTENS_FIELD_FLAT_DIR");
  char dark[kFieldFlatNameBytes], ise[kFieldFlatNameBytes];
  const std::string darkPath = fdlg::joinPath(dir, getFieldFlatIDRFileName(dark));
  const std::string isePath = fdlg::joinPath(dir, getFieldFlatISEFileName(ise));
  // A change in either file causes both to be read, because the scalar is computed from the two
  // together and the intensity system error matrix is not kept between calls.
  if (cf.darkRef.matrix && !cf.darkRefFile.changed(darkPath) && !cf.fieldFlatFile.changed(isePath)) return nullptr;

  // Both files go through the same steps but end in different places: the dark reference matrix
  // and the system error attributes stay with the engine for later checks, while the other two
  // records belong to the caller.
  struct File {
    const char* kind;
    const std::string& path;
    dfAttr* attr;
    acmat* intensity;
    CachedFile& cache;
  } files[] = {{"Dark Ref", darkPath, darkAttr, &cf.darkRef, cf.darkRefFile},
               {"Sys Err", isePath, fieldFlatAttrRecord(), iseMat, cf.fieldFlatFile}};
  for (File& f : files) {
    int err = 0;
    {
      ReadingBox box(" Reading intensity field flattening file. ");
      std::memset(f.attr, 0, sizeof *f.attr);
      dm_free_ac(f.intensity);
      err = df_read_data_file(f.path.c_str(), nullptr, f.attr, f.intensity, nullptr);
    }
    f.cache.remember(f.path);
    // A file that reads without error but holds no intensity is refused as well, with a text of
    // its own.
    if (err || !f.intensity->matrix) {
      std::memset(f.attr, 0, sizeof *f.attr);
      dm_free_ac(f.intensity);
      // This undoes the remember above, so a failed file is not taken for one already held.
      f.cache.forget();
      return err ? message(" Cannot read Intensity %s file %s ", f.kind, f.path.c_str())
                 : message(" Intensity %s file %s \n contains no intensity data. ", f.kind, f.path.c_str());
    }
  }
  *checkAttrs = *calcScalar = 1;
  return nullptr;
}

// The system error matrix and the dark reference's attributes live only for this call. They are
// filled only when the files were read, which is why the check and the calculation hang on the
// flags. The matrix is freed whichever step failed.
rt::CharString* App2::readIntensityFieldFlatFiles() {
  dfAttr darkAttr{};
  acmat ise{};
  int32_t check = 0, calc = 0;
  rt::CharString* m = readIntensityFieldFlatData(&darkAttr, &ise, &check, &calc);
  if (!m && check) m = checkIntensityFieldFlatAttrs(&darkAttr, &ise);
  if (!m && calc) m = calcIntensityFieldFlatScalar(&ise);
  dm_free_ac(&ise);
  return m;
}

// The two files are compared with each other here; whether they suit the instrument is
// checkIntensityFieldFlatSystemParams' question.
rt::CharString* App2::checkIntensityFieldFlatAttrs(const dfAttr* darkAttr, const acmat* iseMat) {
  const dfAttr& flat = *fieldFlatAttrRecord();
  const char* refusal = nullptr;
  if (!same_camera_mode(*darkAttr, flat)) refusal = " Camera Mode must match for Intensity Field Flattening files. ";
  else if (calFiles_.darkRef.range != iseMat->range) refusal = " Range must match for Intensity Field Flattening files. ";
  else if (!same_text(darkAttr->zoom_descr, flat.zoom_descr)) refusal = kZoomMessage;
  else if (!same_text(darkAttr->obj_name, flat.obj_name)) refusal = kObjectiveMessage;
  if (!refusal) return nullptr;
  // Both files are unchanged on disk, so without this the next call would find them held and skip
  // the check that refused them.
  calFiles_.darkRefFile.expire();
  calFiles_.fieldFlatFile.expire();
  return message(refusal);
}

rt::CharString* App2::calcIntensityFieldFlatScalar(const acmat* iseMat) {
  doublemat& scalar = calFiles_.flatScalar;
  const windowInfo& w = calFiles_.darkRef.window;
  // The scalar takes the dark reference's window and is allocated anew only when that window
  // differs.
  if (!same_window(scalar.window, w) && dm_resize_double(&scalar, &w, 0)) return message(" Out of memory. ");
  if (mt_ac_calc_flat_scalar(iseMat, &calFiles_.darkRef, &scalar)) {
    // A scalar half made must not flatten the next scan: both files are read again.
    calFiles_.darkRefFile.expire();
    calFiles_.fieldFlatFile.expire();
    return message(" Intensity Field Flattening scalar creation error. ");
  }
  return nullptr;
}

// The pair held is compared with the present settings, camera and optics, and the first difference
// is answered. It reads the attributes and range left by the last reading, so the files must be
// read before it.
rt::CharString* App2::checkIntensityFieldFlatSystemParams(void* sysInfoRecord, const acqParms* ap) {
  const dfAttr& flat = *fieldFlatAttrRecord();
  const auto* si = static_cast<const sysInfo*>(sysInfoRecord);
  if (!(ap && ap->rem_fringes && flat.rem_fringes)) return message(kFringesMessage);
  if (flat.camera_width != camera().width || flat.camera_height != camera().height ||
      flat.pixel_height != camera().pixelHeight || flat.pixel_width != camera().pixelWidth)
    return message(kCameraModeMessage);
  // A missing record or a slot outside 0 to 5 falls back to slot 0, which keeps the index inside
  // 12 to 17.
  const int slot = si && si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  const int bits = si ? si->modeParams[12 + slot] : 0;
  // The range is the largest count, so 12 bits give 4096 and match a range of 4095. The limits on
  // the bits come first to keep the shift valid, and 64 bits keep the added 1 from overflowing.
  // Without a system record the bits are 0 and the range is refused.
  if (bits <= 0 || bits > 16 || (int64_t(1) << bits) != int64_t(calFiles_.darkRef.range) + 1) return message(kRangeMessage);
  if (!same_text(flat.zoom_descr, selection_text(this, "P_IMAGE_ZOOM"))) return message(kZoomMessage);
  rt::Object* cal = windows().calibrator;
  // Without a calibrator that answers, the objective is empty and matches only a file that names
  // none.
  const char* objective = cal && cal->respondsTo(rt::sel<"selectionSTR">) ? cal->perform(rt::sel<"selectionSTR">).str() : "";
  if (!same_text(flat.obj_name, objective)) return message(kObjectiveMessage);
  return nullptr;
}

// The counterpart of the system check for a scan loaded from a file: the camera comes from the
// scan's header and the range from its intensity frames, not from the instrument.
rt::CharString* App2::checkIntensityFieldFlatSWLIFileParams(const acmat* inten, const dfAttr* scanAttr,
                                                            const swliInfo* header, const swliLoadParms* parms) {
  const dfAttr& flat = *fieldFlatAttrRecord();
  const char* refusal = nullptr;
  if (!(parms && parms->remove_fringes && flat.rem_fringes)) refusal = kFringesMessage;
  else if (!header || header->camera_width != flat.camera_width || header->camera_height != flat.camera_height ||
           header->pixel_height != flat.pixel_height || header->pixel_width != flat.pixel_width)
    refusal = kCameraModeMessage;
  else if (!inten || inten->range != calFiles_.darkRef.range) refusal = kRangeMessage;
  // The optics are compared whatever the camera gave; the last difference found is answered.
  if (scanAttr && scanAttr->obj_name[0] && header && !same_text(header->obj_name, flat.obj_name))
    refusal = kObjectiveMessage;
  // An empty zoom in the scan's attributes is not compared. This test comes last, so when both the
  // camera mode and the zoom differ, the zoom is answered.
  if (scanAttr && scanAttr->zoom_descr[0] && !same_text(scanAttr->zoom_descr, flat.zoom_descr)) refusal = kZoomMessage;
  return refusal ? message(refusal) : nullptr;
}

// The dark reference is subtracted first and the scalar applied to what remains. Both steps change
// the frames in place, so a set of frames must pass through once only.
int App2::flattenFrames(acmat* frames) {
  const doublemat* scalar = flatScalar();
  if (!frames || !frames->matrix || !scalar || !darkReference()) return ERR_BAD_PARAM;
  if (int err = mt_ac_subtract(frames, darkReference(), 0, 0xFFFF)) return err;
  if (same_window(frames->window, scalar->window)) return mt_ac_flat(frames, scalar);
  // An acquisition window inside the camera's is flattened by the scalar's values under it.
  const windowInfo& f = frames->window;
  const windowInfo& s = scalar->window;
  // The frames' window must lie wholly inside the scalar's. With a scalar 640 wide from x 0,
  // frames at x 600 and 64 wide would end at 664 and are refused; the row copy below relies on
  // this.
  if (f.x < s.x || f.y < s.y || f.x + f.width > s.x + s.width || f.y + f.height > s.y + s.height)
    return ERR_WINDOWS_MISMATCHED;
  doublemat part{};
  if (dm_resize_double(&part, &f, 0)) return ERR_NO_MEM;
  // Each row is copied from its place under the frames. With the scalar at 0, 0 and 640 wide,
  // frames at x 100, y 50 start at element 50 * 640 + 100 = 32100.
  for (int y = 0; y < f.height; ++y)
    std::memcpy(part.matrix + int64_t(y) * f.width,
                scalar->matrix + int64_t(f.y - s.y + y) * s.width + (f.x - s.x), sizeof(double) * size_t(f.width));
  const int err = mt_ac_flat(frames, &part);
  dm_free_double(&part);
  return err;
}

// Null until a scalar has been allocated, which flattenFrames answers with ERR_BAD_PARAM.
const doublemat* App2::flatScalar() const { return calFiles_.flatScalar.matrix ? &calFiles_.flatScalar : nullptr; }
const acmat* App2::darkReference() const { return calFiles_.darkRef.matrix ? &calFiles_.darkRef : nullptr; }

// ---- the phase connection

App2* App2::setCnParmsFromAcq(connectParms* cp, const acqParms* ap) {
  // Clearing the record first leaves the fields not set below at zero rather than at whatever the
  // caller's memory held.
  std::memset(cp, 0, sizeof *cp);
  if (!ap) return this;
  cp->algorithm = uint8_t(ap->connect_alg);
  cp->type = uint8_t(ap->connect_type);
  cp->phase_res = uint8_t(ap->phase_res_index);
  // An area of 0 or less is no limit: a maximum of 0 would drop every region of the phase.
  cp->min_area_pixels = ap->min_area > 0 ? ap->min_area : 1;
  // A minimum of -5 becomes 1 and a maximum of 0 becomes INT32_MAX, so unset limits keep regions
  // of every size.
  cp->max_area_pixels = ap->max_area > 0 ? ap->max_area : INT32_MAX;
  cp->pre_filter = ap->pre_connect_filter;
  cp->discon_action = ap->discon_action;
  cp->discon_filter = ap->discon_filter;
  cp->noise_thresh = ap->connect_noise_thresh;
  cp->spider = ap->connect_spider;
  cp->order_by_size = uint8_t(ap->connect_order);
  cp->ref_mask = ap->ref_mask;
  return this;
}
