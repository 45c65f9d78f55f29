/*
 * Loads a reference model, made of a height map, an optional intensity image and a region map from
 * a companion file, and offers it to plots and peak/valley groups. The factory builds the child
 * cells and links them to the data by selectors. Both the dialog and normal processing go through
 * loadModelFrom, which checks the files in local records before it touches the cell's own maps.
 * The validity flags are lowered before the maps change and raised after the last step that can
 * fail. updateBecause starts a new load when the file parameter changes.
 */
#include <cstring>
#include <string>
#include <vector>

#include "analysis/region_lists.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/maps/region_cells.h"
#include "cells/maps/regions_file.h"
#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "hardware/phase_context.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

TS_CLASS(RegionModelDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", make), TS_OP("regionMatPtr", regionMatRecord),
         TS_OP("heightMatPtr", heightMatPtr), TS_OP("heightMatPvInfoPtr", heightMatPvInfoPtr),
         TS_OP("heightMatPvDC", heightMatPvDC), TS_OP("heightMatValid", heightMatValid),
         TS_OP("intensMatPtr", intensMatPtr), TS_OP("intensMatPvInfoPtr", intensMatPvInfoPtr),
         TS_OP("intensMatPvDC", intensMatPvDC), TS_OP("intensMatValid", intensMatValid),
         TS_OP("regionMat2Ptr", regionMat2Ptr), TS_OP("regionMat2PvInfoPtr", regionMat2PvInfoPtr),
         TS_OP("regionListPtr", regionListPtr), TS_OP("lateralRes", lateralRes),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("loadModelFrom::", loadModelFrom),
         TS_OP("loadModelFrom:", loadModelFromDialog), TS_OP("userLoadModel", userLoadModel));

namespace {

constexpr int32_t kModelFileType = 13, kPixelUnits = 101, kCountUnits = 102, kMetreUnits = 15;
// The model and regions paths are kept in buffers of this many characters.
constexpr size_t kMaxModelPath = 79;

// Gives null for anything that is not a character string; loadModelFrom then refuses it like a
// name with a wrong suffix.
const char* path_of(rt::Object* path) {
  if (!path || !path->isKindOf(rt::CharString::staticClass())) return nullptr;
  return static_cast<rt::CharString*>(path)->str();
}

std::string region_model_formatted(const char* format, const char* a, const char* b = nullptr) {
  char text[512];
  // Text beyond 511 characters is cut. A format with a single placeholder ignores b.
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

bool is_slider_finding_app(rt::Object* model) {
  const rt::Class* cls = rt::class_named("MagHdApp2");
  return model && cls && model->isKindOf(cls);
}

}  // namespace

RegionModelDC::RegionModelDC() {
  for (datamat* m : {&height_, &intens_, &regionMat_, &display_}) dm_init_data(m);
}
// The archive constructor needs the same empty records, because the maps are filled by loading.
RegionModelDC::RegionModelDC(rt::ArchiveInit a) : DataSet(a) {
  for (datamat* m : {&height_, &intens_, &regionMat_, &display_}) dm_init_data(m);
}

// Builds the cell with its button, file parameter, read-only attributes, converters, groups and
// plots. The order matters: the converters are built on the attribute cells, and the groups and
// plots take the converters.
RegionModelDC* RegionModelDC::make(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<RegionModelDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_REGION_MODEL")->labelSTR("Region Model");
  auto* load = rt::make<ActPC>();
  load->labelSTR("Load Model")->identSTR("B_LOAD_MODEL");
  load->client(c)->actionSelector(rt::sel<"userLoadModel">);
  c->addActuator(load);

  // The file manager hands over a string object; its text is copied and the object freed here.
  std::string dflt;
  if (const rt::Class* fm = rt::class_named("FileManager"); fm && fm->respondsTo(rt::sel<"dfltFilenameFor:">))
    if (rt::Object* o = fm->perform(rt::sel<"dfltFilenameFor:">, kModelFileType).obj()) {
      if (o->isKindOf(rt::CharString::staticClass())) dflt = static_cast<rt::CharString*>(o)->str();
      o->free();
    }
  auto* file = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 20));
  file->identSTR("P_MODEL_FILE")->labelSTR("Model File:");
  file->defaultWidth(20);
  if (!dflt.empty()) file->string(dflt.c_str());
  // The cell watches its file parameter so that a new name reaches updateBecause. terminate takes
  // this link off again.
  file->rt::Object::addDependent(c);
  c->fileParam_ = file;
  c->addParam(file);
  auto* fileAttr = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 20));
  fileAttr->identSTR("A_MODEL_FILE")->labelSTR("Model File:");
  fileAttr->defaultWidth(20);
  fileAttr->readOnly(1);
  c->addAttrib(fileAttr);

  rt::Object* linear = model_converter(model, rt::sel<"linearUnitsConverter">);
  // Makes a read-only attribute. A length gets metre units and the application's linear converter,
  // other values have no unit; a width of 0 leaves the default width.
  auto number = [&](const char* ident, const char* label, bool length, int width, int prec) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, length ? kMetreUnits : 0, length ? linear : nullptr);
    n->identSTR(ident)->labelSTR(label);
    n->menuKey(0);
    n->readOnly(1);
    if (width) n->defaultWidth(width);
    n->defaultPrec(prec);
    c->addAttrib(n);
    return n;
  };
  NumPC* res = number("A_MODEL_CAMERA_RES", "Model Camera Res:", true, 0, 4);
  NumPC* scale = number("A_MODEL_INTF_SCALE_FACTOR", "Model Intf Scale Factor:", false, 5, 3);
  NumPC* wave = number("A_MODEL_WAVELENGTH_IN", "Model Wavelength-In:", true, 0, 4);
  SelPC* phaseRes = SelPC::withEntries("A_MODEL_PHASE_RES", "Model Phase Res:", {{0, "Normal"}, {1, "High"}, {2, "Super"}});
  phaseRes->menuKey(0);
  phaseRes->readOnly(1);
  c->addAttrib(phaseRes);
  NumPC* obliquity = number("A_MODEL_OBLIQUITY_FACTOR", "Model Obliquity Factor:", false, 5, 3);

  // The converters work on the model's own resolution, wavelength and phase cells, not on the
  // application's, so the model's plots are scaled by the values of the loaded file.
  c->lateralCvtr_ = LateralBase::lateralResCell(LtUnCvtr::staticClass(), res);
  c->phaseContext_ = PhaseContext::newWithCells(nullptr, scale, wave, phaseRes, obliquity);
  c->heightCvtr_ = HtUnCvtr::phaseContextWavelengthOutCell(nullptr, c->phaseContext_, wave);

  // The group is given selectors, not data: it asks for validity and values when it needs them, so
  // no pointer into the maps is kept here.
  auto pv = [&](const char* ident, const char* label, int32_t zUnits, rt::Object* zCvtr, rt::Sel valid, rt::Sel data) {
    PvDC* g = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
        nullptr, model, kPixelUnits, c->lateralCvtr_, zUnits, zCvtr);
    g->identSTR(ident)->labelSTR(label)->menuKey(0);
    g->dataValidSelector(valid);
    g->dataSelector(data);
    c->addChild(g);
    return g;
  };
  c->heightPvDC_ = pv("D_MODEL_HEIGHT_MAT_PV", "Model Height Peak/Valley", kCountUnits, c->heightCvtr_,
                      rt::sel<"heightMatValid">, rt::sel<"heightMatPvInfoPtr">);
  c->intensPvDC_ = pv("D_MODEL_INTENSITY_MAT_PV", "Model Intensity Peak/Valley", 0, nullptr,
                      rt::sel<"intensMatValid">, rt::sel<"intensMatPvInfoPtr">);
  auto plot = [&](const char* ident, const char* label, int32_t zUnits, rt::Object* zCvtr, rt::Sel data) {
    FcPlotDC* p = FcPlotDC::masterModelUnits(nullptr, model, kPixelUnits, c->lateralCvtr_, zUnits, zCvtr);
    p->identSTR(ident)->labelSTR(label);
    p->dataSelector(data);
    c->addChild(p);
    return p;
  };
  FcPlotDC* h = plot("D_MODEL_HEIGHT_FILLED_PLOT", "Model Height Filled Plot", kCountUnits, c->heightCvtr_,
                     rt::sel<"heightMatPtr">);
  h->dataValidSelector(rt::sel<"heightMatValid">);
  // The height plot shares the peak/valley group made above, while the region plot below takes its
  // range directly from a record.
  h->peakvalDCSelector(rt::sel<"heightMatPvDC">);
  FcPlotDC* i = plot("D_MODEL_INTENSITY_FILLED_PLOT", "Model Intensity Filled Plot", 0, nullptr,
                     rt::sel<"intensMatPtr">);
  i->dataValidSelector(rt::sel<"intensMatValid">);
  i->peakvalDCSelector(rt::sel<"intensMatPvDC">);
  FcPlotDC* r = plot("D_MODEL_REGION_MAP_FILLED_PLOT", "Model Region Map Filled Plot", 0, nullptr,
                     rt::sel<"regionMat2Ptr">);
  r->peakvalInfoSelector(rt::sel<"regionMat2PvInfoPtr">);
  return c;
}

const rt::Class* RegionModelDC::configClass() { return rt::class_named("DataVwCfg"); }

DataSet* RegionModelDC::addDependent(rt::Object* dependent) {
  rt::Object* fm = model_converter(masterModel(), rt::sel<"fileManager">);
  // The file manager is turned away without an error; other dependents are passed on as usual.
  if (dependent && dependent == fm) return this;
  DataSet::addDependent(dependent);
  return this;
}

// Finds an attribute by its identifier text, or null. loadModelFrom uses the result for the
// numeric cells without a test, so the identifiers there must match those given in make.
ParamCell* RegionModelDC::attrib(const char* ident) const {
  if (rt::OrdCltn* list = attributes())
    for (uint32_t k = 0; k < list->size(); ++k) {
      auto* p = static_cast<ParamCell*>(list->at(int(k)));
      if (std::strcmp(p->identSTR(), ident) == 0) return p;
    }
  return nullptr;
}

double RegionModelDC::lateralRes() const {
  auto* res = static_cast<NumPC*>(attrib("A_MODEL_CAMERA_RES"));
  // A resolution of 0 means that there is no such attribute.
  return res ? res->number() : 0;
}

uint32_t RegionModelDC::worldCoordExtent() const {
  // Width in the upper half, height in the lower: 640 by 480 gives 0x028001E0. The 16-bit casts
  // keep a sign from spreading into the other half.
  return (uint32_t(uint16_t(height_.window.width)) << 16) | uint16_t(height_.window.height);
}

// The list is derived from the region matrix, so the two are released together.
void RegionModelDC::freeMaps() {
  for (datamat* m : {&height_, &intens_, &regionMat_, &display_}) dm_free_data(m);
  region_list_empty(&list_);
}

// Answers null on success, else a new string with the reason, which the caller frees; a failure
// also raises userAbortFlag. The first inner block checks the files, the second installs them, and
// the last part brings the flags and children in line with the result.
rt::CharString* RegionModelDC::loadModelFrom(rt::Object* pathObject, int32_t fromDialog) {
  rt::Object* model = masterModel();
  const int32_t reportMode = int32_t(rt::ask_int(model, rt::sel<"errorReportMode">, 0));
  datamat modelHeight, regions, work;
  for (datamat* m : {&modelHeight, &regions, &work}) dm_init_data(m);
  acmat frames;
  dm_init_ac(&frames);
  dfAttr header{};
  std::string message;
  int err = 0;
  bool filesRefused = false;
  const char* path = path_of(pathObject);
  std::string file = path ? rg_file_name_part(path) : "";

  // The files: suffix, both readable, attributes sound, height, regions and windows that fit.
  [&] {
    // Set first and cleared in the final branch alone, so that every early return counts as a
    // refusal of the files.
    filesRefused = true;
    const size_t n = path ? std::strlen(path) : 0;
    // A name needs at least one character before the suffix: ".mdl" alone has length 4 and is
    // refused.
    const char* suffix = n > 4 ? path + n - 4 : "";
    if (n <= 4 || (std::strcmp(suffix, ".mdl") != 0 && std::strcmp(suffix, ".MDL") != 0)) {
      message = region_model_formatted(" Model filename must have suffix \"%s\" or \"%s\" ", ".mdl", ".MDL");
      return;
    }
    if (n > kMaxModelPath) {
      message = region_model_formatted(" Cannot read model file \"%s\" ", file.c_str());
      return;
    }
    // The regions file has the same name, and its suffix follows the case of the model's:
    // "part.MDL" goes with "part.RGN" and "part.mdl" with "part.rgn".
    std::string rgn = std::string(path, n - 4) + (suffix[1] == 'm' ? ".rgn" : ".RGN");
    if (df_read_data_file(path, nullptr, &header, &frames, &modelHeight)) {
      message = region_model_formatted(" Cannot read model file \"%s\" ", file.c_str());
      return;
    }
    if (df_read_data_file(rgn.c_str(), nullptr, nullptr, nullptr, &regions)) {
      message = region_model_formatted(" Cannot read associated regions file \"%s\" ", rg_file_name_part(rgn.c_str()));
      return;
    }
    char reason[256] = "";
    if (check_data_attrs(&header, &frames, &modelHeight, 1, reason)) {
      message = region_model_formatted(messageText(623), reason);
      return;
    }
    const bool hasIntensity = frames.matrix && frames.n_frames > 0;
    // Written as a negation so that a resolution that is not a number is refused as well as zero
    // or less.
    if (!(header.lateral_res > 0)) {
      message = messageText(131);
    } else if (hasIntensity && header.rem_fringes == 0) {
      message = messageText(759);
    } else if (!modelHeight.matrix) {
      message = messageText(737);
    } else if (!regions.matrix) {
      message = messageText(739);
    } else if (!wn_inside(&regions.window, &modelHeight.window) ||
               (hasIntensity && !wn_inside(&modelHeight.window, &frames.window))) {
      // The regions are later inserted into a matrix of the height window, and the intensity is
      // cut out to that window. The first must therefore lie inside it and the frame must contain
      // it.
      message = messageText(740);
    } else {
      filesRefused = false;
    }
  }();

  if (message.empty()) {
    [&] {
      // From here on the cell's maps are overwritten. With the flags down first, an error halfway
      // leaves the cell marked as not valid.
      setDataValid(0);
      heightValid_ = intensValid_ = 0;
      const windowInfo hw = modelHeight.window;
      if (frames.matrix && frames.n_frames > 0) {
        // The first frame is converted whole, then cut to the height window. For a 640 by 480
        // frame at the origin and heights of 100 by 80 at 20, 30, intens_ receives the 100 by 80
        // points starting there.
        work.window = frames.window;
        if ((err = dm_alloc_data(&work))) return;
        if ((err = mt_copy_ac_frame_to_data(&frames, 0, 0, &work))) return;
        if ((err = dm_resize_data(&intens_, &hw, 0))) return;
        if ((err = mt_extract(&work, &intens_))) return;
      } else {
        // A model without intensity must not keep the image of the one loaded before it.
        dm_free_data(&intens_);
      }
      for (datamat* m : {&height_, &regionMat_, &display_})
        if ((err = dm_resize_data(m, &hw, 0))) return;
      if ((err = mt_copy(&modelHeight, &height_))) return;
      // The regions may cover less than the height window, so the points around them are set to no
      // data before the insertion.
      mt_fill(&regionMat_, kNoData);
      if ((err = mt_insert(&regions, &regionMat_))) return;
      // The origins move to zero only now, because the extraction and insertion above place the
      // data by the windows' common coordinates.
      for (datamat* m : {&intens_, &height_, &regionMat_, &display_}) m->window.x = m->window.y = 0;
      if ((err = region_map_to_list(&regionMat_, &list_, 1))) return;
      // Display codes: the slider-finding application's table, else the id itself.
      const bool codes = is_slider_finding_app(model);
      const size_t count = size_t(hw.width) * size_t(hw.height);
      for (size_t k = 0; k < count; ++k) {
        const int32_t id = regionMat_.matrix[k];
        // No data stays no data in both cases; the stored ids in regionMat_ are not changed by the
        // display codes.
        display_.matrix[k] = id >= kNoDataMin ? kNoData : codes ? RegionMapDC::absGeomDisplayCode(id) : id;
      }
      // This changes the height map, so it has to come before the peak/valley values are taken
      // from it.
      if ((err = u_fit_remove(&height_, 0, nullptr))) return;
      // The record is cleared so that a model without intensity does not show the previous model's
      // values.
      intensPv_ = {};
      if (intens_.matrix) (void)pv_peakval(&intens_, nullptr, &intensPv_);
      if ((err = pv_peakval(&height_, nullptr, &heightPv_))) return;
      if ((err = pv_peakval(&display_, nullptr, &displayPv_))) return;
      // The header record is allocated once and reused by later loads; clear and terminate free
      // it.
      if (!header_) header_ = static_cast<dfAttr*>(dm_alloc(sizeof(dfAttr)));
      if (!header_) {
        err = ERR_NO_MEM;
        return;
      }
      *header_ = header;
      auto* ctx = static_cast<PhaseContext*>(phaseContext_);
      // The phase context is silenced while its cells are set one after another, so that it does
      // not report a mixture of old and new values. The part after this block turns notification
      // on again.
      if (ctx) ctx->setNotify(0);
      static_cast<NumPC*>(attrib("A_MODEL_CAMERA_RES"))->number(header.lateral_res);
      static_cast<NumPC*>(attrib("A_MODEL_INTF_SCALE_FACTOR"))->number(header.intf_scale_factor);
      static_cast<NumPC*>(attrib("A_MODEL_WAVELENGTH_IN"))->number(header.wavelength_in);
      // Values other than 0 and 1 are shown as 2, the entry "Super".
      static_cast<SelPC*>(attrib("A_MODEL_PHASE_RES"))
          ->selectionKey(header.phase_res == 0 ? 0 : header.phase_res == 1 ? 1 : 2);
      static_cast<NumPC*>(attrib("A_MODEL_OBLIQUITY_FACTOR"))->number(header.obliquity_factor);
      setDataValid(1);
      heightValid_ = 1;
      intensValid_ = intens_.matrix ? 1 : 0;
      auto* param = static_cast<StrPC*>(fileParam_);
      if (param && std::strcmp(param->string() ? param->string() : "", file.c_str()) != 0) {
        // The load itself changes the parameter here, for example after a choice in the dialog.
        // With updates disabled, updateBecause ignores that change and does not start another
        // load.
        updatesEnabled_ = 0;
        param->string(file.c_str());
        updatesEnabled_ = 1;
        changed();
      }
      if (auto* a = static_cast<StrPC*>(attrib("A_MODEL_FILE"))) a->string(file.c_str());
    }();
  }

  // A refusal of the files from the dialog leaves the cell as it was; the file manager shows it.
  if (err == 0 && !(filesRefused && fromDialog)) {
    // Reached with a message when the files are refused during processing. The cell is made
    // invalid, and the abort flag then leads to the attributes and children being reset instead of
    // updated.
    if (!message.empty()) {
      setDataValid(0);
      heightValid_ = intensValid_ = 0;
      userAbortFlag = 1;
    }
    if (userAbortFlag == 1) resetAttributes();
    if (auto* ctx = static_cast<PhaseContext*>(phaseContext_)) ctx->setNotify(1);
    if (userAbortFlag != 1) {
      checkDataNeededAll();
      childrenUpdateAll();
      // The children's update can itself raise the abort flag. If bit 0 of the report mode is
      // clear, the application's error text becomes the answer of this load.
      if (userAbortFlag == 1 && !(reportMode & 1))
        if (rt::Object* text = rt::ask_obj(model, rt::sel<"errorMessage">);
            text && text->isKindOf(rt::CharString::staticClass()))
          message = static_cast<rt::CharString*>(text)->str();
    }
    if (userAbortFlag == 1) childrenResetAll(1);
  } else if (err) {
    // After an error while installing, the flags are already down, so notification is the one
    // thing left to restore.
    if (auto* ctx = static_cast<PhaseContext*>(phaseContext_)) ctx->setNotify(1);
  }
  // Library errors have no text yet; the messages from the file checks are kept as they are.
  if (err && message.empty()) message = errorNumToText(err);
  if (!message.empty()) userAbortFlag = 1;
  // The inner blocks return to this method, not out of it, so the local records are released here
  // on success and failure alike.
  for (datamat* m : {&modelHeight, &regions, &work}) dm_free_data(m);
  dm_free_ac(&frames);
  return message.empty() ? nullptr : rt::make<rt::CharString>(message);
}

RegionModelDC* RegionModelDC::userLoadModel() {
  rt::Object* fm = model_converter(masterModel(), rt::sel<"fileManager">);
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  // The chooser starts on the model the parameter names, through a copy of its text.
  auto* param = static_cast<StrPC*>(fileParam_);
  rt::Owned<rt::CharString> dflt(rt::make<rt::CharString>(param && param->string() ? param->string() : ""));
  // The file manager is given this cell and a selector to call with the chosen file. The class
  // table ties that selector to loadModelFromDialog, not to the two-argument form.
  fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, kModelFileType, static_cast<rt::Object*>(this),
              rt::Sel(rt::sel<"loadModelFrom:">), static_cast<rt::Object*>(dflt.get()), 1);
  return this;
}

DataCell* RegionModelDC::process() {
  // The model is read again on every processing: the parameter's text is its identity.
  auto* param = static_cast<StrPC*>(fileParam_);
  auto* path = rt::make<rt::CharString>(param && param->string() ? param->string() : "");
  // The 0 says that no dialog is involved, so refused files also invalidate the cell.
  rt::CharString* message = loadModelFrom(path, 0);
  path->free();
  if (message) {
    if (rt::Object* model = masterModel()) {
      // The number is set to -1 and the text is passed separately, since the message is already
      // formatted.
      model->perform(rt::sel<"errorNum:">, -1);
      model->perform(rt::sel<"errorMessageSTR:">, message->str());
    }
    message->free();
    userAbortFlag = 1;
  }
  return this;
}

void RegionModelDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Blocks the echo of the name that loadModelFrom writes into the parameter.
  if (!updatesEnabled_) return;
  DataSet::updateBecause(sender, aspect);
  if (sender && sender == fileParam_ && aspect == rt::sel<"changed">) {
    // A new file name leads to a load once this cell or the application has valid data; before
    // that it is just kept in the parameter until the next processing.
    const bool appValid = rt::ask_int(masterModel(), rt::sel<"dataValid">, 0) != 0;
    if (dataValid() || appValid) update();
  }
}

DataCell* RegionModelDC::reset(int32_t flags) {
  // Bit 0 of the flags leaves the cell untouched, and bit 1 keeps the attributes: flags 2 lowers
  // the validity but leaves the model's values on display.
  if (!active() || (flags & 1)) return this;
  if (!(flags & 2)) resetAttributes();
  // The maps stay allocated and are merely marked invalid; clear is the method that frees them.
  setDataValid(0);
  heightValid_ = intensValid_ = 0;
  changed();
  return this;
}

DataCell* RegionModelDC::clear() {
  DataSet::clear();
  freeMaps();
  if (header_) dm_free(header_);
  header_ = nullptr;
  return this;
}

void RegionModelDC::terminate() {
  // The link made in make is taken off first, so the parameter does not notify a cell whose maps
  // are gone.
  if (fileParam_) fileParam_->rt::Object::removeDependent(this);
  freeMaps();
  if (header_) dm_free(header_);
  header_ = nullptr;
  // The phase context and both converters belong to this cell. They are freed before the base
  // class ends, and the pointers are cleared.
  for (rt::Object** o : {&phaseContext_, &lateralCvtr_, &heightCvtr_})
    if (*o) {
      (*o)->free();
      *o = nullptr;
    }
  DataSet::terminate();
}
