// The interferometer menus: which of the process's instruments the application uses, the camera,
// focus lock, image zoom, light-level coupling, scale factor, wavelengths, objective and aperture,
// and the attributes that record them with every measurement.
#include <cstdio>
#include <cstring>

#include "app/build/app_builder.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "model/startup/startup_options.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "views/params/sel_act_pc.h"

namespace {

// Chooses the instrument an application works with, builds the settings for it, and builds the
// attributes that record its optics. intfParams walks the process's instrument list and leaves its
// choice in the builder, where captureParams later reads it. Several cells, among them intfSF,
// waveIn, bandIn and lateralRes, are not made here but only placed in the menus, so they must
// exist beforehand. An encoded zoom manager, if the application has one, is handed each menu to
// add cells of its own.
SelActPC* toggle(const char* ident, const char* label) {
  auto* s = rt::make<SelActPC>();
  s->identSTR(ident)->labelSTR(label);
  return s;
}

}  // namespace

// Besides filling the menu this sets instrIndex, the chosen and last instrument details, and
// imageZoom. intfSF, waveIn[0] and bandIn[0] are added without a null test, so they have to be
// made before the call.
void AppBuilder::intfParams(MnuPC* menu) {
  // The instrument list, and the choice of the first one that suits the family; with none suitable
  // the first instrument of the process, so that an application whose family accepts only its own
  // system type still works the one instrument there is (its calibrator decides whether it takes
  // that instrument's identity).
  SelPC* instr = rt::make<SelPC>();
  instr->identSTR("P_INSTRUMENT")->labelSTR("Instrument:");
  rt::OrdCltn* all = InstrHw::instrHardwareCltn();
  bool found = false;
  // Every instrument is listed, with its index in the collection as the key, but examination stops
  // at the first match. With system types 5, 22, 22 and a family that accepts 22, instrIndex
  // becomes 1 and the third instrument is merely listed.
  for (uint32_t i = 0; i < all->size(); ++i) {
    rt::Object* hw = all->at(int(i));
    const char* label = hw->isKindOf(InstrHw::staticClass()) ? static_cast<InstrHw*>(hw)->labelSTR() : "";
    instr->addKeyLabelSTR(int32_t(i), label);
    if (found) continue;
    // Only an InterfHw can supply a sysInfo. Other hardware gets type -1 and is never matched,
    // though it still appears in the list and can be the fallback at index 0.
    sysInfo* si = hw->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hw)->sysInfoPtr() : nullptr;
    int32_t type = si ? si->system_type : -1;
    // Kept for the case where nothing matches: captureParams then takes its scan direction from
    // lastType. After a match these fields equal the chosen ones, because later instruments are
    // skipped.
    if (si) {
      lastType = type;
      lastInfo = si;
    }
    if (si && sys_type_compatible(family, type)) {
      found = true;
      instrIndex = int32_t(i);
      chosenType = type;
      chosenInfo = si;
      continue;
    }
    // The user is told in words when the application opens; the numbers are for diagnosis.
    if (startupSettings.diagnosticsEnabled)
      tb_printf("newApp: instrument %u \"%s\" (system type %d) does not suit an application of family %d\n", i,
                label, type, family);
  }
  // The fallback sets the index alone and leaves chosenInfo untouched, so a reader can tell a real
  // match from a fallback. With an empty list instrIndex keeps the value it had before the call.
  if (!found && all->size() > 0) instrIndex = 0;
  // The key -1 cannot collide with an instrument, as their keys count up from 0. It is added
  // before the selection is made, so the list is complete by then.
  instr->addKeyLabelSTR(-1, "None");
  instr->maxLen(30);
  instr->selectionKey(instrIndex);
  instr->dataInvalidWhenFiledIn(1);
  menu->addChild(dep(instr));

  dep(sel(menu, "P_CAMERA_MODE", "Camera Mode:", {}));
  dep(sel(menu, "P_SHUTTER_SPEED", "Shutter Speed:", {}));
  NumPC* shutter = dep(num(menu, "P_MANUAL_SHUTTER", "Manual Shutter:"));
  shutter->defaultPrec(0);
  dep(sel(menu, "P_CAMERA_GAIN", "Camera Gain:", {{1, "1X"}, {2, "2X"}, {4, "4X"}}, 1));
  // The keys run against the usual sense: 1 is Off and 0 is On. Code that tests this setting as a
  // truth value would read it backwards.
  SelPC* lock = dep(sel(menu, "P_FOCUS_LOCK", "Focus Lock:", {{1, "Off"}, {0, "On"}}, 1));
  lock->dataInvalidWhenFiledIn(1);
  lock->dropDownMenu(0);
  imageZoom = dep(sel(menu, "P_IMAGE_ZOOM", "Image Zoom:", {}));
  dep(flag(menu, "P_TURRET_LLC", "Turret LLC:", 0));
  dep(flag(menu, "P_ZOOM_LLC", "Zoom LLC:", 0));
  menu->addChild(intfSF);
  menu->addChild(waveIn[0]);
  // Slots 1 to 4 may be empty and are skipped, so the menu shows the main wavelength followed by
  // those that were made. The bandwidths follow the same pattern.
  for (int n = 1; n <= 4; ++n)
    if (waveIn[n]) menu->addChild(waveIn[n]);
  menu->addChild(bandIn[0]);
  for (int n = 1; n <= 4; ++n)
    if (bandIn[n]) menu->addChild(bandIn[n]);
  dep(text(menu, nullptr, "P_OBJECTIVE", "Objective:", 11, 11, ""))->readOnly(1);
  dep(text(menu, nullptr, "P_APERTURE", "Aperture:", 11, 11, ""))->readOnly(1);
  if (f.alignViewFeature) {
    SelActPC* av = toggle("P_ALIGN_VIEW_TOGGLE", "Align/View Mode");
    av->client(app)->actionSelector(rt::sel<"userToggleAlignView">);
    // The length is taken from the label's 15 characters, so the literal here must be changed
    // along with the one passed to toggle.
    av->maxLen(int32_t(std::strlen("Align/View Mode")));
    av->dataInvalidWhenFiledIn(1);
    menu->addChild(av);
  }
  if (f.ringSpotFeature) menu->addChild(dep(toggle("P_RING_SPOT_TOGGLE", "Ring/Spot Mode")));
  // The manager is optional and is asked whether it knows the message before it is sent.
  // intfAttribs does the same with the attribute message.
  if (rt::Object* zoom = app->getRqiEncZoomMgr(); zoom && zoom->respondsTo(rt::sel<"addParametersToMasterModel:">))
    zoom->perform(rt::sel<"addParametersToMasterModel:">, menu);
}

void AppBuilder::intfAttribs() {
  MnuPC* menu = attribMenu("A_INTF", "Interferometer");
  rt::Object* ln = app->units().linearUnitsConverter();
  // Within this method this lambda hides the ro used by the other menu methods. It returns the
  // cell with its own type, so calls such as defaultWidth can be chained.
  auto ro = [](auto* c) {
    c->readOnly(1);
    return c;
  };
  ro(text(menu, nullptr, "A_INSTRUMENT", "Instrument:", 30, 30));
  ro(text(menu, nullptr, "A_INSTRUMENT_NAME", "Instrument Name:", 80, 40));
  ro(text(menu, nullptr, "A_IMAGE_ZOOM", "Image Zoom:", 6, 6));
  ro(num(menu, "A_INTF", "Intf Scale Factor:"))->defaultWidth(5)->defaultPrec(3);
  ro(num(menu, "A_WAVE_IN", "Wavelength-In:", kUnitMeters, ln))->defaultPrec(4);
  if (f.multiWavelengthFeature)
    for (int n = 1; n <= 4; ++n) {
      char ident[32], label[32];
      // The second wavelength has an ident of its own, giving A_WAVE_IN_1, A_SEC_WAVE_IN,
      // A_WAVE_IN_3 and A_WAVE_IN_4. That string has no %d, and snprintf ignores the surplus
      // argument. The label still says 2, and the bandwidths below use plain numbers throughout.
      std::snprintf(ident, sizeof ident, n == 2 ? "A_SEC_WAVE_IN" : "A_WAVE_IN_%d", n);
      std::snprintf(label, sizeof label, "Wavelength-In %d:", n);
      ro(num(menu, ident, label, kUnitMeters, ln))->defaultPrec(4);
    }
  ro(num(menu, "A_BAND_IN", "Bandwidth-In:", kUnitMeters, ln))->defaultPrec(4);
  if (f.multiWavelengthFeature)
    for (int n = 1; n <= 4; ++n) {
      char ident[32], label[32];
      std::snprintf(ident, sizeof ident, "A_BAND_IN_%d", n);
      std::snprintf(label, sizeof label, "Bandwidth-In %d:", n);
      ro(num(menu, ident, label, kUnitMeters, ln))->defaultPrec(4);
    }
  // The objective's name when the calibrator knows objectives, else the aperture's.
  rt::Object* cal = app->windows().calibrator;
  // Stays false when there is no calibrator or none of the named classes is registered, and the
  // label then reads "Aperture:". The calibrator must therefore be in place before this method
  // runs. The ident is A_OBJECTIVE in both cases, so lookups do not depend on the label.
  bool objectives = false;
  for (const char* k : {"VexorCal", "VexorCal2", "FTPCal"})
    if (const rt::Class* c = rt::class_named(k); c && cal && cal->isKindOf(c)) objectives = true;
  ro(text(menu, nullptr, "A_OBJECTIVE", objectives ? "Objective:" : "Aperture:", 11, 11));
  ro(num(menu, "A_CAMERA_SIZE_X", "Camera Size X:"))->defaultWidth(4)->defaultPrec(0);
  ro(num(menu, "A_CAMERA_SIZE_Y", "Camera Size Y:"))->defaultWidth(4)->defaultPrec(0);
  menu->addChild(lateralRes);
  // The list includes 8X, which the P_CAMERA_GAIN setting above does not offer, so a recorded gain
  // need not be one that can be selected there.
  ro(sel(menu, "A_CAMERA_GAIN", "Camera Gain:", {{1, "1X"}, {2, "2X"}, {4, "4X"}, {8, "8X"}}));
  ro(num(menu, "A_MANUAL_SHUTTER", "Manual Shutter:"))->defaultWidth(3)->defaultPrec(0);
  ro(num(menu, "A_OBL_FACTOR", "Obliquity Factor:"))->defaultWidth(5)->defaultPrec(3);
  if (kindOf("OrvaneApp")) {
    ro(sel(menu, "A_COHERENCE_MODE", "Coherence Mode:", {{0, "None"}, {1, "Standard"}, {2, "Short"}}));
    ro(sel(menu, "A_SURFACE_FILTER", "Surface Filter:", {{0, "None"}, {1, "Standard"}, {2, "Rough"}}));
  }
  if (f.ringSpotFeature) ro(sel(menu, "A_RING_SPOT_MODE", "Ring/Spot Mode:", {{0, "Spot"}, {1, "Ring"}}));
  if (rt::Object* zoom = app->getRqiEncZoomMgr(); zoom && zoom->respondsTo(rt::sel<"addAttributesToMasterModel:">))
    zoom->perform(rt::sel<"addAttributesToMasterModel:">, menu);
}
