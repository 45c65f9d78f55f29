// The family entries of the main menu's New Application submenu.
#include "app/app_desktop.h"
#include "runtime/class.h"
#include "toolkit/controls/menu.h"

// Builds the family submenus of New Application and defines the operations behind their entries.
// Each entry pairs a label with an operation's name and this desktop as receiver; the operation
// finds its application class by name and hands it to newAppOfClass. The header's TS_NEW_APP_OPS
// list yields both declarations and definitions, while the menu tables here are kept by hand.
void AppDesktop::appendFamilyEntries(Menu* newApps, Menu* rqi) {
  // The operation travels as text, so the compiler does not check it: op must match a first
  // argument in TS_NEW_APP_OPS letter for letter.
  auto entry = [this](const char* label, const char* op) {
    return Menu::strSelectorReceiver(Menu1::staticClass(), label, rt::intern(op), this);
  };
  static constexpr const char* kRqi[][2] = {{"Radius Scale", "newRadSlApp"},
                                            {"Three Zone Radius Scale", "newRadSl3ZApp"},
                                            {"Asphere", "newAsphereApp"},
                                            {"Multi-Region Asphere", "newMRAsphereApp"},
                                            {"Kinoform Asphere", "newKinoformAsphereApp"},
                                            {"Corner Cube", "newCornCubeApp"},
                                            {"Angles", "newOrvaneAngApp"},
                                            {"Disk Flatness", "newDiskFlatApp"},
                                            {"Homogeneity", "newPHomApp"},
                                            {"Three Flat", "newThreeFlatApp"},
                                            {"Two Sphere", "newTwoSphereApp"},
                                            {"Ritchey Common", "newRitcheyCommonApp"}};
  for (const auto& e : kRqi) rqi->append(entry(e[0], e[1]));
  // append hands back the submenu it was given, which is then filled in place.
  Menu* peralux = newApps->append(Menu::str(Menu1::staticClass(), "Peralux"));
  peralux->append(entry("Peralux", "newPeraluxApp"));
  Menu* microscope = newApps->append(Menu::str(Menu1::staticClass(), "Microscope"));
  static constexpr const char* kMicroscope[][2] = {
      {"Microscope", "newVexorApp"}, {"Step Height", "newStepHtApp"}, {"Wall Angle", "newWallAngApp"},
      {"Edge Blend", "newEdgeApp"},
      {"Advanced Texture", "newAdvTextApp"}, {"ABS Geometry", "newMagHdApp"}, {"ABS Geometry 2", "newMagHdApp2"},
      {"Pole Tip Recession", "newPoleTipRecApp"}, {"MR Pole Tip Recession", "newMRPoleTipRecApp"},
      {"Trimmed Pole Tip Recession", "newTrimPtrApp"}};
  for (const auto& e : kMicroscope) microscope->append(entry(e[0], e[1]));
}

// Each class lives above the desktop and is found by name; its own label stays.
#define TS_NEW_APP_DEF(op, cls) \
  AppDesktop* AppDesktop::op() { return newAppOfClass(rt::class_named(cls), nullptr); }
// X(newRadSlApp, "RadSlApp") becomes newRadSlApp(), which looks up "RadSlApp" at each call, so no
// application header is needed here. A new row still needs its own menu entry above.
TS_NEW_APP_OPS(TS_NEW_APP_DEF)
#undef TS_NEW_APP_DEF
