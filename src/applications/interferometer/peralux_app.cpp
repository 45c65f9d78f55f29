// The Peralux application: the confocal and the cat's-eye measurement of a curved part, each a
// whole data set of intensity, surface/wavefront, slope, PSF, MTF and spectrum cells.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "app/app_cell_values.h"
#include "app/build/cell_maker.h"
#include "applications/app_families.h"
#include "applications/interferometer/rad_crv_mgr.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "model/cells/data_cell.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "files/data_file/data_file_header.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"

// Runs one application over two data sets, confocal in slot 0 and cat's eye in slot 1, with
// parallel arrays of cells indexed by slot. createChildren builds the same tree of cells for each
// side and binds it to the application's data by selector names made from a prefix. For a radius
// measurement acquirePhase hands control to the radius manager, which calls back for each
// position; the results are then marked valid and the confocal records go to the caller. Before
// other measurements prepareDataSlots releases the slots above 0, so the valid flags, which the
// save methods count, describe only data that is present.
TS_LEAST_APP_CLASS(PeraluxApp, OrvaneApp, TS_FACTORY("new", newPeralux), TS_OP("saveDataTo:", saveDataTo),
                   TS_OP("saveDataTo:as:with:", saveDataToAsWith), TS_OP("autoSaveData", autoSaveData),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu),
                   TS_OP("resetIntensityData", resetIntensityData),
                   TS_OP("setDataMatsValid", setDataMatsValid),
                   TS_OP("setDiagnosticDataMatsValid", setDiagnosticDataMatsValid),
                   TS_OP("freeUnneededDataMats", freeUnneededDataMats),
                   TS_OP("getMaxAcqSize:cameraSize:", getMaxAcqSize), TS_OP("catseyeAcmatPtr", catseyeAcmatPtr),
                   TS_OP("catseyeAcDataValid", catseyeAcDataValid), TS_OP("catseyeDatamatPtr", catseyeDatamatPtr),
                   TS_OP("catseyeDataValid", catseyeDataValid), TS_OP("catseyeWindowInfoPtr", catseyeWindowInfoPtr),
                   TS_OP("catseyeSegmentingDone", catseyeSegmentingDone), TS_OP("catseyeDfattrPtr", catseyeDfattrPtr),
                   TS_OP("confocalAcmatPtr", confocalAcmatPtr), TS_OP("confocalAcDataValid", confocalAcDataValid),
                   TS_OP("confocalDatamatPtr", confocalDatamatPtr), TS_OP("confocalDataValid", confocalDataValid),
                   TS_OP("confocalWindowInfoPtr", confocalWindowInfoPtr),
                   TS_OP("confocalSegmentingDone", confocalSegmentingDone),
                   TS_OP("confocalDfattrPtr", confocalDfattrPtr));

namespace {

using Maker = appbuild::CellMaker;

// Positions of the menu's cells of one side.
enum MenuCell {
  // Each slope map is followed directly by its profile because createChildren computes the
  // positions: kSlopeMag + 2 * type with type 2 is 5 + 4 = 9, which is kSlopeY. A value inserted
  // within that run would break the sum, and a new value anywhere needs room in peraluxMenuCells_.
  kIntensity, kIntensityProfile, kFringes, kSurface, kSurfaceProfile, kSlopeMag, kSlopeMagProfile, kSlopeX,
  kSlopeXProfile, kSlopeY, kSlopeYProfile, kPsf, kMtf, kMtfProfile, kSpectrum, kSpectrumProfile
};

}  // namespace

App* PeraluxApp::newPeralux(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Peralux Application");
  return app;
}

// Each side's cells in the order of their creation; the cat's-eye side first. The slope converter
// of a side comes after its surface/wavefront profile, before the slope cells that use it.
App* PeraluxApp::createChildren() {
  Maker m{this};
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  rt::Object* lateralSf = units().lateralSpatFreqUnitsConverter();
  const rt::Value none;
  const auto lateralHeight = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
  struct Side {
    const char* name;  // "Catseye" or "Confocal"
    const char* prefix;  // of the selectors that answer its data
    const char* intensityIdent;
    const char* surfaceIdent;
    const char* surfaceClass;
    // Index into the peralux arrays. It differs from the position in the table below, where the
    // cat's eye stands first.
    int slot;  // 1 cat's eye, 0 confocal
  };
  // The cat's eye must come first: when the confocal surface cell is built, it is handed the
  // cat's-eye surface cell as a further data source.
  const Side sides[2] = {{"Catseye", "catseye", "D_CATSEYE_IY_MAT", "D_CATSEYE_PH_TST_MAT", "CatseyeDC", 1},
                         {"Confocal", "confocal", "D_CONFOCAL_IY_MAT", "D_CONFOCAL_PH_TST_MAT", "ConfocalDC", 0}};
  // Shared by all names built in the loop, so a name lasts only until its buffer is written again.
  // The data and validity selectors are passed in one call and therefore need separate buffers.
  char text[64], op[64], valid[64];
  for (const Side& s : sides) {
    DataCell** cells = peraluxMenuCells_[s.slot];
    auto label = [&](const char* what) {
      std::snprintf(text, sizeof text, "%s %s", s.name, what);
      return text;
    };
    // Joins the side's prefix to a common ending: "catseye" and "AcmatPtr" give catseyeAcmatPtr,
    // one of the operations registered at the top. Renaming an operation there breaks this link
    // without an error from the compiler.
    auto sel = [&](char* buf, const char* what) {
      std::snprintf(buf, 64, "%s%s", s.prefix, what);
      return buf;
    };
    // Intensity.
    DataCell* iy = m.attach(m.make("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, {lateral}), this,
                            label("Intensity Map"), s.intensityIdent);
    if (iy) {
      if (s.slot == 1) iy->dataSource(this);
      Maker::data(iy, sel(op, "AcmatPtr"), sel(valid, "AcDataValid"));
      cells[kIntensityProfile] = m.attach(m.make("IySlcDC", lateralHeight, {lateral, none}), iy, label("Intensity Profile"));
    }
    cells[kIntensity] = peraluxIntensity_[s.slot] = iy;
    DataCell* fr = m.attach(m.make("SynthFrMatDC", rt::sel<"masterModel:">, {}), this, label("Synthetic Fringe Map"));
    Maker::data(fr, sel(op, "DatamatPtr"), sel(valid, "DataValid"));
    cells[kFringes] = fr;
    // Surface/wavefront.
    DataCell* ph = m.attach(m.make(s.surfaceClass, lateralHeight, {lateral, height}), this, label("Surface/Wavefront Map"),
                            s.surfaceIdent);
    cells[kSurface] = peraluxSurface_[s.slot] = ph;
    // The slope, PSF, MTF and spectrum cells are children of the surface cell, so without it the
    // rest of this side is skipped, on the cat's-eye side the ISO cell too. Their menu positions
    // are not written.
    if (!ph) continue;
    if (s.slot == 1) ph->dataSource(this);
    Maker::data(ph, sel(op, "DatamatPtr"), sel(valid, "DataValid"));
    Maker::setSel(ph, "windowInfoSelector:", sel(op, "WindowInfoPtr"));
    Maker::setSel(ph, "segmentingDoneSelector:", sel(op, "SegmentingDone"));
    Maker::setSel(ph, "dfAttrSelector:", sel(op, "DfattrPtr"));
    Maker::setSel(ph, "acDataSelector:", sel(op, "AcmatPtr"));
    Maker::setSel(ph, "acDataValidSelector:", sel(op, "AcDataValid"));
    // Can hold only in the second pass, when the cat's-eye surface is already in slot 1. The cell
    // is asked first whether it answers the selector, because its class was picked by name.
    if (s.slot == 0 && peraluxSurface_[1] && ph->respondsTo(rt::sel<"catseyeDataSource:">))
      ph->perform(rt::sel<"catseyeDataSource:">, peraluxSurface_[1]);
    cells[kSurfaceProfile] = m.attach(
        m.make("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
               {lateral, lateralSf, height}),
        ph, label("Surface/Wavefront Profile"));
    // The converter is made for this side's surface cell and reads the lateral resolution and
    // output wavelength cells. If its class is not registered, the slope cells are still made,
    // with a null converter.
    const rt::Class* sl = rt::class_named("SlUnCvtr");
    rt::Object* slope = sl ? sl->perform(rt::sel<"client:phaseContext:lateralResCell:wavelengthOutCell:">, ph,
                                         units().phaseContext(1), ownCell("A_LATERAL_RES"), ownCell("P_WAVE_OUT"))
                                 .obj()
                           : nullptr;
    // This one converter is given to all slope maps and profiles of the side. It is not attached
    // as a child, so it is kept here for terminate to free.
    peraluxSlope_[s.slot] = slope;
    static constexpr const char* kSlope[3] = {"Slope Mag", "Slope X", "Slope Y"};
    static constexpr const char* kSlopeIdent[3] = {"D_SLP_MAT", "D_SLPX_MAT", "D_SLPY_MAT"};
    for (int type = 0; type < 3; ++type) {
      // The buffer can be reused because the selector names it held have been handed over by now.
      // label() writes to the other buffer, so it can read this one while adding the side's name.
      std::snprintf(op, sizeof op, "%s Map", kSlope[type]);
      // The loop counter doubles as the slope type given to the cell: 0 magnitude, 1 X, 2 Y, in
      // the order of the two name tables.
      DataCell* map = m.attach(m.make("SlpMatDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:slopeType:">,
                                      {lateral, slope, rt::Value(int64_t{type})}),
                               ph, label(op), kSlopeIdent[type]);
      cells[kSlopeMag + 2 * type] = map;
      if (!map) continue;
      std::snprintf(op, sizeof op, "%s Profile", kSlope[type]);
      cells[kSlopeMagProfile + 2 * type] = m.attach(
          m.make("SlpSlcDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:">, {lateral, slope}), map,
          label(op));
    }
    cells[kPsf] = m.attach(m.make("PsfMatDC", rt::sel<"masterModel:">, {}), ph, label("PSF Map"));
    DataCell* mtf = m.attach(m.make("MtfMatDC", rt::sel<"masterModel:">, {}), ph, label("MTF Map"));
    cells[kMtf] = mtf;
    if (mtf)
      cells[kMtfProfile] = m.attach(
          m.make("MtfSlcDC", rt::sel<"masterModel:spatialFreqUnitsConverter:">, {units().spatialFreqUnitsConverter()}), mtf,
          label("MTF Profile"));
    DataCell* spect = m.attach(m.make("SpectMatDC", rt::sel<"masterModel:">, {}), ph, label("Spectrum Map"));
    cells[kSpectrum] = spect;
    if (spect)
      cells[kSpectrumProfile] = m.attach(m.make("SpectSlcDC", rt::sel<"masterModel:">, {}), spect, label("Spectrum Profile"));
    if (s.slot == 1) {
      // Only the cat's eye has an ISO 10110-5 cell.
      DataCell* iso = m.attach(m.make("IsoMatDC", rt::sel<"masterModel:">, {}), this, label("ISO 10110-5"), "D_CATSEYE_ISO");
      Maker::data(iso, "catseyeDatamatPtr");
      peraluxIso_[1] = iso;
    }
  }
  peraluxIso_[0] = nullptr;
  // The application's intensity cell is the confocal one.
  if (peraluxIntensity_[0]) intensDC(peraluxIntensity_[0]);
  return this;
}

// "Confocal ..." then "Catseye ...": each with its intensity and its surface/wavefront entries,
// whose leaves send the caller's operation for their cell.
rt::OrdCltn* PeraluxApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  auto* out = rt::make<rt::OrdCltn>();
  const rt::Sel choose = rt::sel<"menuSelection:">;
  // A heading sends menuSelection: and carries the receiver as its data object, whereas a leaf
  // sends the caller's operation and carries its cell.
  auto heading = [&](const char* text) {
    auto* h = static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, choose, receiver));
    h->dataObject(receiver);
    return h;
  };
  auto leaf = [&](Menu* parent, const char* text, DataCell* cell) {
    auto* l = static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, op, receiver));
    // The cell may be null if it was not made. The leaf is added all the same, so the menu keeps
    // its layout whatever cells exist.
    l->dataObject(cell);
    parent->append(l);
  };
  for (int slot : {0, 1}) {
    DataCell** c = peraluxMenuCells_[slot];
    Menu1* side = heading(slot == 0 ? "Confocal ..." : "Catseye ...");
    Menu1* iy = heading("Intensity ...");
    leaf(iy, "Map", c[kIntensity]);
    leaf(iy, "Profile", c[kIntensityProfile]);
    leaf(iy, "Synthetic Fringes", c[kFringes]);
    side->append(iy);
    Menu1* ph = heading("Surface/Wavefront Test/Default ...");
    leaf(ph, "Map", c[kSurface]);
    leaf(ph, "Profile", c[kSurfaceProfile]);
    struct Group {
      const char* text;
      MenuCell map;
      int profile;  // -1 none
    } groups[] = {{"Slope Mag", kSlopeMag, kSlopeMagProfile}, {"Slope X", kSlopeX, kSlopeXProfile},
                  {"Slope Y", kSlopeY, kSlopeYProfile},       {"PSF", kPsf, -1},
                  {"MTF", kMtf, kMtfProfile},                 {"Spectrum", kSpectrum, kSpectrumProfile}};
    for (const Group& g : groups) {
      Menu* group = Menu::str(Menu::staticClass(), g.text);
      leaf(group, "Map", c[g.map]);
      // PSF is the one group with -1, and so it gets a map leaf only.
      if (g.profile >= 0) leaf(group, "Profile", c[g.profile]);
      ph->append(group);
    }
    side->append(ph);
    out->add(side);
  }
  return out;
}

App2* PeraluxApp::resetIntensityData() {
  for (int slot : {1, 0})
    if (peraluxIntensity_[slot]) peraluxIntensity_[slot]->reset(0);
  return this;
}

App* PeraluxApp::addMaskEditorChildDependents() {
  OrvaneApp::addMaskEditorChildDependents();
  if (rt::Object* editor = windows().maskEditor)
    for (int slot : {0, 1})
      if (peraluxSurface_[slot]) editor->addDependent(peraluxSurface_[slot]);
  return this;
}

// Undoes the add for the same two surface cells, so that the mask editor keeps neither of them as
// a dependent.
App* PeraluxApp::removeMaskEditorChildDependents() {
  OrvaneApp::removeMaskEditorChildDependents();
  if (rt::Object* editor = windows().maskEditor)
    for (int slot : {0, 1})
      if (peraluxSurface_[slot]) editor->removeDependent(peraluxSurface_[slot]);
  return this;
}

// A slot's flag follows whether it holds data: one whose matrix is gone no longer shows the old
// measurement as valid.
App* PeraluxApp::setDataMatsValid() {
  for (int slot = 0; slot < kSlots; ++slot) {
    // The two flags are set independently, since a slot may hold intensity data without a computed
    // map.
    setCnMatValidIndex(cnmatPtr(slot)->matrix ? 1 : 0, slot);
    measurement().setAcMatValidIndex(acmatPtr(slot)->matrix ? 1 : 0, slot);
  }
  return this;
}

App* PeraluxApp::setDiagnosticDataMatsValid() {
  if (!startupSettings.diagnosticsEnabled) return this;
  struct Diagnostic {
    Map map;
    void* record;
  } maps[] = {{kModMap, measurement().modMatPtr()},
              {kStdDevMap, measurement().stdDevMatPtr()},
              {kRampCalMap, measurement().rampCalMatPtr()},
              {kRampSlopeMap, measurement().rampSlopeMatPtr()},
              {kPeakFrameMap, measurement().peakFrameMatPtr()},
              {kScanFocusHeight, measurement().scanFocusHeightMatPtr()},
              {kScanFocusInten, measurement().scanFocusIntenMatPtr()}};
  // The flag is only raised here: a map without a matrix keeps the flag it had, unlike the slots
  // in setDataMatsValid. The records come as untyped pointers and are all read as datamat.
  for (const Diagnostic& d : maps)
    if (static_cast<datamat*>(d.record)->matrix) mapValid(d.map, 1);
  return this;
}

// A released slot is no longer valid: a save would otherwise count, and write, a data set that
// is gone.
App* PeraluxApp::freeUnneededDataMats() {
  // Starts at 1, so slot 0 keeps both its data and its flags.
  for (int slot = 1; slot < kSlots; ++slot) {
    dm_free_data(cnmatPtr(slot));
    dm_free_ac(acmatPtr(slot));
    setCnMatValidIndex(0, slot);
    measurement().setAcMatValidIndex(0, slot);
  }
  return this;
}

// Scales the camera size by the skip count plus one: a size of 1000 with a grab_skip of 1 gives
// 2000. Without system information no skip is assumed and the size comes back unchanged.
int32_t PeraluxApp::getMaxAcqSize(void* info, int32_t cameraSize) {
  const auto* si = static_cast<const sysInfo*>(info);
  return cameraSize * (1 + (si ? si->grab_skip : 0));
}

// The refusals are tested in a fixed order, nothing to save, then no path, then an unsuitable file
// kind, so only the first that applies is reported. Nothing is copied or written before all three
// have passed.
rt::CharString* PeraluxApp::saveDataToAsWith(const char* path, int32_t code, int32_t option) {
  auto message = [](int32_t n) { return rt::make<rt::CharString>(messageText(n)); };
  if (!anyDataToSave()) return message(794);
  if (!path || !*path) return message(614);
  if (!savableFileKind(code)) return message(1146);
  // The records are copies; their matrices stay the application's own.
  dfAttr attrs[kSlots]{};
  acmat acs[kSlots]{};
  datamat maps[kSlots]{};
  auto** slotAttrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  // Only the low byte of the code names the file kind. Kind 2 is binary, the one that takes more
  // than one data set.
  if ((code & 0xFF) == 2) {
    int j = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
      const bool cn = cnMatValid(slot) != 0, ac = measurement().acMatValid(slot) != 0;
      if (cn) maps[j] = *cnmatPtr(slot);
      if (ac) acs[j] = *acmatPtr(slot);
      // The index moves on only for a slot that holds something, so the records are packed from
      // the front: if slot 1 alone is valid, its data lands at index 0. Header, intensity and map
      // at one index always come from the same slot, and a part that is not valid keeps the zeroes
      // from the initialiser.
      if (cn || ac) attrs[j++] = *slotAttrs[slot];
    }
  } else {
    // The other kinds take a single data set, read through the accessors that have no slot
    // argument.
    attrs[0] = *dfattrPtr();
    if (acDataValid()) acs[0] = *acmatPtr();
    if (dataValid()) maps[0] = *static_cast<datamat*>(datamatPtr());
  }
  const int32_t count = std::max(getNumValidCnMats(), measurement().getNumValidAcMats());
  return saveDataToRecordsAsWith(path, attrs, acs, maps, 1, code, option, count);
}

// Both data sets fit only a binary file: any other automatic save type stops the sequence.
App* PeraluxApp::autoSaveData() {
  // With at most one data set of each sort the file type does not matter, and the inherited save
  // handles it.
  if (getNumValidCnMats() > 1 || measurement().getNumValidAcMats() > 1) {
    rt::Object* type = ownCell("P_AUTO_SAVE_DATA_TYPE");
    // If the cell is missing or has no selection, the type counts as 2, binary, and the save goes
    // ahead.
    const int64_t key = type && type->respondsTo(rt::sel<"selectionKey">) ? type->perform(rt::sel<"selectionKey">).integer() : 2;
    if (key != 2) {
      char text[160];
      std::snprintf(text, sizeof text, "%s\n%s", " Auto save data failed. ", " Auto save data type must be binary. ");
      errorNum(-1);
      errorMessageSTR(text);
      // Set after the error number and text are in place. The method then returns without saving,
      // so no file with only part of the data is left.
      userAbortFlag = 1;
      return this;
    }
  }
  return OrvaneApp::autoSaveData();
}

void PeraluxApp::terminate() {
  // Frees the converters that createChildren made for each side. The pointers are cleared as well,
  // so a second call does not free them again.
  for (int slot : {1, 0})
    if (peraluxSlope_[slot]) {
      peraluxSlope_[slot]->free();
      peraluxSlope_[slot] = nullptr;
    }
  OrvaneApp::terminate();
}

// "Measure Radius of Curvature:" lands in the first byte of the radius manager's group of the
// settings record; the manager's two-position measurement writes the cat's-eye slot itself.
App2* PeraluxApp::prepareDataSlots(const acqParms* ap) {
  // Keeps the slots only when phase processing and the radius byte are both set; null settings
  // release them too. acquirePhase tests the same two conditions, and the pair must stay in step:
  // otherwise a plain measurement could leave an old cat's-eye data set next to its new data.
  if (!(ap && ap->phase_processing && ap->rad_crv_block.bytes[0])) freeUnneededDataMats();
  return this;
}

int32_t PeraluxApp::checkInstBeforeAcq(uint8_t* joysticksPushed, uint8_t* reportPushed, uint8_t* wandPushed) {
  constexpr int32_t kMsgNoBoard = 802;
  rt::Object* hw = instrumentLink().hardware();
  // Stays null when the hardware is of another class. The board test is then passed over and the
  // inherited check decides alone.
  const sysInfo* si = hw && hw->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hw)->sysInfoPtr() : nullptr;
  // The synthetic diagnostic option lets an acquisition run with no board present, so only its
  // absence turns a missing board into an error.
  if (si && si->board_type == kBoardNone && !(startupSettings.diagnosticOptions & kDiagSynthetic)) return kMsgNoBoard;
  return OrvaneApp::checkInstBeforeAcq(joysticksPushed, reportPushed, wandPushed);
}

namespace {

// The scale runs backwards: level 0 gives 100 percent, 50 gives about 80.4 and 255 gives 0.
double light_pct(double level) { return 100 - level * 0.39215686274509803; }

bool interf_hw(App* app) {
  rt::Object* hw = app->instrumentLink().hardware();
  return hw && hw->isKindOf(InterfHw::staticClass());
}

}  // namespace

App2* PeraluxApp::setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) {
  using namespace app_cells;
  // The inherited cells are filled first; what follows adds to them or overrides them.
  OrvaneApp::setAttrCellsFromAcq(ac, si, ringOfFire);
  const acqParms& ap = *static_cast<acqParms*>(acqParmsPtr());
  if (interf_hw(this) && ac->sw_llc) {
    // The parameters take the level AGC found without sending it back to the instrument first.
    const double level = acquiredLightLevel(si, ac);
    if (ParamCell* c = valueCellWithIdent("P_LIGHT_LEVEL")) setNumberQuietly(c, level);
    if (ParamCell* c = valueCellWithIdent("P_LIGHT_LEVEL_PCT")) setNumberQuietly(c, light_pct(level));
    // Called once the level and percent cells both show the new value, so the controls agree with
    // each other at that point.
    setLightLevelToMatchCtrls();
  }
  // These three attributes are written in mode 2 only; in other modes they keep what the inherited
  // method left. The modulation limit comes from its parameter cell, the other two from the
  // acquisition's own settings.
  if (ap.acq_mode == 2) {
    setNumber(this, "A_MIN_MOD_PCT", numberOf(this, "P_MIN_MOD_PCT"));
    setKey(this, "A_FDA_RES", ap.fda_res);
    setText(this, "A_SCAN_DESCR", ap.scan_descr);
  }
  // The manager is optional and is reached by selector, so an application without one simply has
  // no radius attributes to update.
  if (rt::Object* m = radCrvMgr(); m && m->respondsTo(rt::sel<"updateAttributes:">))
    m->perform(rt::sel<"updateAttributes:">, rt::Value::record(static_cast<void*>(acqParmsPtr()), 0));
  return this;
}

// Sends an ordinary acquisition to the inherited method and a radius measurement to the manager.
// The manager calls this method again for each position while the settings still ask for a radius;
// peraluxInRadius_ makes those inner calls take the inherited path, and without it they would
// start the manager again without end.
bool PeraluxApp::acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                              acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,
                              datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat,
                              dfAttr* errAttr, int32_t* uiErr) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  // Cleared at every start, so that a flag left by an earlier measurement cannot suppress the
  // header of this one.
  peraluxHeaderFilled_ = false;
  // The manager's own acquisitions at each position are the inherited ones.
  if (peraluxInRadius_ || !(ap && ap->phase_processing && rad_crv_group(ap)->rad_crv_measure))
    return OrvaneApp::acquirePhase(si, maxWindow, acWindow, ac, acMat, cv1, cv2, cn, stdDev, mod, rampCal, rampSlope,
                                   peakFrame, errMat, errAttr, uiErr);
  auto* mgr = dynamic_cast<RadCrvMgr*>(radCrvMgr());
  peraluxInRadius_ = true;
  *uiErr = mgr ? mgr->acquireRadCrv(si, const_cast<windowInfo*>(maxWindow), const_cast<windowInfo*>(acWindow), ac, ap,
                                    errMat, errAttr)
               : kMsgInternalError;
  // Reset before the error is looked at, so that a failed measurement does not leave later radius
  // requests on the inherited path.
  peraluxInRadius_ = false;
  // On an error the slots are not marked valid, the caller's records stay unswapped and the header
  // flag remains false. A missing manager ends here too, with the internal error.
  if (*uiErr) return false;
  // Must come before the exchange below: the flags follow the matrices, and after the exchange the
  // confocal slot holds whatever the caller's records brought in.
  setDataMatsValid();
  // The measurement takes the confocal data from what the acquisition hands back: the slot's own.
  std::swap(*cn, *static_cast<datamat*>(confocalDatamatPtr()));
  // Whole records are exchanged and not copied, so each matrix still belongs to one record only. A
  // plain copy would leave two records pointing at the same matrix.
  std::swap(*acMat, *static_cast<acmat*>(confocalAcmatPtr()));
  // Raised on success only, and used up by the next call of setDfAttrFromAcq.
  peraluxHeaderFilled_ = true;
  return true;
}

// Fills the header of an acquisition, except for the confocal header straight after a radius
// measurement, where a refill would overwrite what the manager wrote. The flag works once: it is
// read and cleared before the header is compared, so a call for another header uses it up as well
// and is then filled the ordinary way.
App2* PeraluxApp::setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) {
  // The radius manager wrote both positions' headers (their surface types and Z positions).
  if (std::exchange(peraluxHeaderFilled_, false) && attr == confocalDfattrPtr()) return this;
  OrvaneApp::setDfAttrFromAcq(attr, ap, ac, si, ringOfFire);
  dfAttr& a = *attr;
  if (interf_hw(this)) {
    // Without its cell the level is the control's middle setting, 50, as the acquisition took it.
    ParamCell* level = valueCellWithIdent("P_LIGHT_LEVEL");
    // The header stores the percentage and not the raw level, so the fallback of 50 is recorded as
    // about 80.4.
    a.light_level_pct = float(light_pct(level ? app_cells::numberOf(this, "P_LIGHT_LEVEL") : 50));
  }
  // In modes 0, 1 and 3 the three fields below keep what the inherited method gave them.
  if (ap->acq_mode != 0 && ap->acq_mode != 1 && ap->acq_mode != 3) {
    const double counts = 0.01 * ap->min_mod_pct * ap->camera_max_count;
    // The percentage of full scale is cut down to whole counts, with 1 as the floor: 7 percent of
    // 255 is 17.85 and gives 17, while 0.1 percent of 255 would give 0 and is raised to 1.
    a.min_mod = std::max<int32_t>(1, int16_t(int32_t(counts)));
    acq_copy_text(a.scan_descr, ap->scan_descr);
    a.fda_res = ap->fda_res;
  }
  return this;
}
