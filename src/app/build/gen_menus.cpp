// The "Generate" menu: the synthetic camera frame, the kind of surface and the settings of each
// kind, with the noise added to it. Only the Zernike settings are offered outside diagnostics.
#include <cstdio>
#include <tuple>

#include "app/build/app_builder.h"
#include "units/unit_table.h"

// Builds the settings for a synthetic camera frame as one menu with a submenu for noise and for
// each kind of surface. P_SURF_TYPE names the kind, and the settings of every kind are created
// whichever is selected. Small local helpers make the submenus and give the numbers their unit,
// zero start and limits. Several idents recur between submenus, such as P_TYPE, P_OFFSET, P_RADIUS
// and P_COEF_0, so a setting has to be looked up within its own submenu and not by ident alone.
void AppBuilder::genParams() {
  MnuPC* gen = paramMenu("P_GEN", "Generate");
  num(gen, "P_GEN_SETUP_TYPE", "Gen Setup Type:", 0, -99, 99, 3, 0);
  diagKey(dep(sel(gen, "P_GEN_COORD_SYS", "Gen Coord Sys:", {{0, "Default"}, {1, "Current"}}, 1)))->dropDownMenu(0);
  // Zernike is the one entry present in every application, which is why key 2 can be selected
  // below whether or not diagnostics added the others. The added keys run 1, 4, 3, 5, so a key
  // tells the kind and the place in the list does not.
  SelPC* surf = sel(gen, "P_SURF_TYPE", "Surface Type:", {{2, "Zernike"}});
  if (diag)
    for (auto [key, label] : {std::pair<int32_t, const char*>{1, "Cartesian"}, {4, "Sphere"}, {3, "Periodic"}, {5, "4th Order"}})
      surf->addKeyLabelSTR(key, label);
  surf->selectionKey(2);
  dep(num(gen, "P_CAMERA_SIZE_X", "Camera Size X:", 320, 50, 32767, 4, 0));
  dep(num(gen, "P_CAMERA_SIZE_Y", "Camera Size Y:", 240, 50, 32767, 4, 0));
  num(gen, "P_CAMERA_RES", "Camera Res:", kUnitMeters, app->units().linearUnitsConverter())->number(0)->minNumber(0);

  auto sub = [](MnuPC* parent, const char* ident, const char* label) {
    auto* m = rt::make<MnuPC>();
    m->labelSTR(label)->identSTR(ident);
    parent->addChild(m);
    return m;
  };
  // The cell is returned so that a caller can tighten it. Amplitudes add a lower limit of 0, while
  // offsets and coefficients are left without one and may be negative.
  auto waves = [this](MnuPC* m, const char* ident, const char* label) {
    // Every surface setting starts at 0, the value a Zernike reset also puts back.
    NumPC* n = num(m, ident, label, kUnitWaves, app->units().heightUnitsConverterI());
    n->number(0);
    n->defaultPrec(3);
    return n;
  };
  // Unlike waves, this helper sets the lower limit of 0 itself and returns nothing, as its callers
  // have no more to add.
  auto meters = [this](MnuPC* m, const char* ident, const char* label) {
    num(m, ident, label, kUnitMeters, app->units().linearUnitsConverter())->number(0)->minNumber(0);
  };

  MnuPC* noise = diagKey(sub(gen, "P_NOISE", "Noise"));
  sel(noise, "P_NOISE_TYPE", "Noise Type:", {{0, "None"}, {1, "Gaussian"}, {2, "Random"}}, 0);
  waves(noise, "P_NOISE_AMPL", "Noise Amplitude:")->minNumber(0);

  MnuPC* cart = diagKey(sub(gen, "P_CARTESIAN", "Cartesian"));
  sel(cart, "P_TYPE", "Cartesian Type:", {{0, "Piston"}, {1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}}, 0);
  for (auto [ident, label] : {std::pair<const char*, const char*>{"P_OFFSET", "Offset:"}, {"P_X_COEF", "X Coef:"},
                              {"P_Y_COEF", "Y Coef:"}, {"P_X2Y2_COEF", "X2Y2 Coef:"}, {"P_XY_COEF", "XY Coef:"},
                              {"P_X2_COEF", "X2 Coef:"}, {"P_Y2_COEF", "Y2 Coef:"}})
    waves(cart, ident, label);

  MnuPC* sphere = diagKey(sub(gen, "P_SPHERE", "Sphere"));
  waves(sphere, "P_OFFSET", "Offset:");
  waves(sphere, "P_RADIUS", "Radius:");

  MnuPC* zern = sub(gen, "P_ZERNIKE", "Zernike");
  // The key is the number of terms, starting at 9. It does not affect which coefficient cells are
  // made: the loop below makes all 37.
  dep(sel(zern, "P_TERMS", "Zernike Terms:",
          {{3, "3"}, {4, "4"}, {9, "9"}, {16, "16"}, {25, "25"}, {36, "36"}, {37, "37"}}, 9));
  // -1: not set, the window's centre and half its smaller side are taken.
  for (auto [id, text, width] : {std::tuple<const char*, const char*, int32_t>{"P_CENTER_X", "Center X:", 4},
                                 {"P_CENTER_Y", "Center Y:", 4}, {"P_RADIUS", "Radius:", 5}})
    dep(num(zern, id, text))->defaultWidth(width)->defaultPrec(1)->number(-1);
  // Both buffers are filled again on each pass and reused for the 4th order menu. The longest
  // texts, P_COEF_36 and "Coef 36:", take 10 and 9 bytes with the terminator, well within 16.
  char ident[16], label[16];
  MnuPC* coefs = sub(zern, "P_COEFS_0_15", "Coefs 0-15");
  for (int n = 0; n <= 36; ++n) {
    // The switch comes before the cell is made, so coefficient 16 already goes into the second
    // submenu. The first holds 16 cells (0 to 15) and the second 21 (16 to 36).
    if (n == 16) coefs = sub(zern, "P_COEFS_16_36", "Coefs 16-36");
    std::snprintf(ident, sizeof ident, "P_COEF_%d", n);
    std::snprintf(label, sizeof label, "Coef %d:", n);
    dep(waves(coefs, ident, label));
  }

  MnuPC* periodic = diagKey(sub(gen, "P_PERIODIC", "Periodic"));
  sel(periodic, "P_TYPE", "Periodic Type:", {{1, "Sine"}, {2, "Triangle"}, {3, "Square"}}, 1);
  // Each axis gets two periods, two phases and two amplitudes, in that order, which makes twelve
  // cells with idents such as P_X_PERIOD_1. Separate loops keep like settings together in the
  // menu.
  for (const char* axis : {"X", "Y"}) {
    for (int k = 1; k <= 2; ++k) {
      char id[24], text[24];
      std::snprintf(id, sizeof id, "P_%s_PERIOD_%d", axis, k);
      std::snprintf(text, sizeof text, "%s Period %d:", axis, k);
      meters(periodic, id, text);
    }
    for (int k = 1; k <= 2; ++k) {
      char id[24], text[24];
      std::snprintf(id, sizeof id, "P_%s_PHASE_%d", axis, k);
      std::snprintf(text, sizeof text, "%s Phase %d:", axis, k);
      // A phase is entered as a length, like the period, and not as an angle.
      meters(periodic, id, text);
    }
    for (int k = 1; k <= 2; ++k) {
      char id[24], text[24];
      std::snprintf(id, sizeof id, "P_%s_AMPL_%d", axis, k);
      std::snprintf(text, sizeof text, "%s Amplitude %d:", axis, k);
      waves(periodic, id, text)->minNumber(0);
    }
  }

  MnuPC* fourth = diagKey(sub(gen, "P_4TH_ORDER", "4th Order"));
  // Coefficients 0 to 14 make 15, as many as a polynomial in x and y has up to the fourth degree
  // (1 + 2 + 3 + 4 + 5).
  for (int n = 0; n <= 14; ++n) {
    std::snprintf(ident, sizeof ident, "P_COEF_%d", n);
    std::snprintf(label, sizeof label, "Coef %d:", n);
    waves(fourth, ident, label);
  }
}
