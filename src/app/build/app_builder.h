// The construction of an application's cell tree: the builder that App::newApp runs, with the
// small makers its menus share. One builder lives for one construction; the menus of each group
// are made by their own file (intf_menus.cpp, capture_menus.cpp, phase_menus.cpp, ...).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "app/app.h"
#include "app/app_features.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

// The entries of a selection cell: (value, text) pairs.
using Entries = std::initializer_list<std::pair<int32_t, const char*>>;

// Marks a cell read-only and answers it, so a cell can be made and placed in one expression.
template <class C>
C* ro(C* c) {
  c->readOnly(1);
  return c;
}

struct AppBuilder {
  App* app = nullptr;
  appFeatures f{};
  bool diag = false;
  int32_t family = 0;
  // The class of the surface-removal cells: SurfPC for the interferometer and multi-surface
  // families, else SurfSelPC.
  const rt::Class* surfClass = nullptr;
  // The instrument choice: the chosen index (-1 none) and the system types and records of the last
  // interferometer examined and of the chosen one (0 when absent).
  int32_t instrIndex = -1;
  int32_t lastType = 0, chosenType = 0;
  void* lastInfo = nullptr;
  void* chosenInfo = nullptr;
  // The stand-alone cells made before the menus and placed in them later.
  NumPC* lateralRes = nullptr;
  NumPC* scanFocusRes = nullptr;
  NumPC* waveIn[5]{};
  NumPC* bandIn[5]{};
  NumPC* intfSF = nullptr;
  SelPC* phaseRes = nullptr;
  NumPC* waveOut = nullptr;
  ParamCell* imageZoom = nullptr;

  bool kindOf(const char* className) const;
  // A kind of PoleTipRecApp or MRPoleTipRecApp.
  bool poleTip() const;

  // ---- makers: each names the cell and adds it to the menu (when one is given)
  MnuPC* paramMenu(const char* ident, const char* label);
  MnuPC* attribMenu(const char* ident, const char* label);
  NumPC* num(MnuPC* menu, const char* ident, const char* label, int32_t units = 0, rt::Object* cvtr = nullptr);
  // A number with bounds, display width and precision, then its value (set last, inside the bounds).
  NumPC* num(MnuPC* menu, const char* ident, const char* label, double value, double lo, double hi, int32_t width,
             int32_t prec);
  SelPC* sel(MnuPC* menu, const char* ident, const char* label,
             Entries entries, int32_t selection = INT32_MIN);
  // A length in metres (the linear converter) from 0 up, without an upper limit.
  NumPC* size(MnuPC* menu, const char* ident, const char* label, double value);
  BoolPC* flag(MnuPC* menu, const char* ident, const char* label, int32_t state = -1);
  StrPC* text(MnuPC* menu, const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
              const char* value = nullptr);
  // A result cell in an attribute menu (update mode 2, menu key 4), with the option bits of its
  // managers and, when a converter is given, its internal unit.
  NumDC* result(MnuPC* menu, const char* ident, const char* label, int32_t options, int32_t width, int32_t prec,
                int32_t units = 0, rt::Object* cvtr = nullptr);
  // The application listens to the cell.
  template <class C>
  C* dep(C* cell) {
    cell->addDependent(app);
    return cell;
  }
  // Menu key 0 outside diagnostic mode.
  template <class C>
  C* diagKey(C* cell) {
    if (!diag) cell->menuKey(0);
    return cell;
  }

  // ---- the menu groups, in the order of construction
  void intfParams(MnuPC* menu);
  void intfAttribs();
  void captureParams();
  void captureAttribs();
  void phaseParams();
  void phaseAttribs();
  void correctionParams();
  void correctionAttribs();
  void sysErrParams();
  void sysErrAttribs();
  void cfrAttribs();
  void genParams();
  void manipulateParams();
  void autoSeqParams();
  void autoSeqAttribs();
  void focusParams();
  void focusAttribs();
  void autoTiltParams();
  void environmentalParams();
  void masksParams();
  void patternParams();
  void patternAttribs();
  void stitchParams();
  void stitchAttribs();
  void zipParams();
  void filmsParams();
  void filmsAttribs();
  void liveDisplayParams();
  void liveDisplayAttribs();
  void snapCalParams();
  void snapCalAttribs();
  void autoTiltAttribs();
  void scriptParams();
  void antiVibrationParams();
  void antiVibrationAttribs();
  void miscParams();
  void miscAttribs();
  void customParams();
  void unitsParams();
};
