// The base of every plot window and of every plot control panel. A plot view is built from its
// plot configuration when the window opens: it keeps the plot library's colour record and the
// 2000-entry colour table of filled plots, reads its settings from its parameter object (the open
// control panel, else the configuration) and draws in full when the configuration relays a change
// of its cell, when its window is activated with newer data, and when its panel reports a change.
// The control panel is a working copy of the settings in a window of its own.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "plots/tidegraph/tg_types.h"
#include "views/std_vw.h"

class Button;
class Config;
class LabelValue;
class LabelValueLabel;
class Layer;
class PlotVwCfg;
class PCntrlPnl;
class Timer;
struct fsValsInfo;

class PlotVw : public StdVw {
  TS_OBJECT(PlotVw)
 public:
  static constexpr int32_t kColorTableSize = 2000;
  PlotVw() = default;
  explicit PlotVw(rt::ArchiveInit a) : StdVw(a) {}

  // Class "createViewOf:masterView:": the standard window, then the plot's own set-up.
  static PlotVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  // Class "createTransientViewOf:": a plot shown inside a dialog, without a master view and without
  // close, resize and print boxes; the dialog places it and draws it.
  static PlotVw* createTransientViewOf(const rt::Class* cls, StdVwCfg* config);
  // What a kind of plot sets up once its window exists (the late-bound part of creation).
  virtual PlotVw* initPlotView();

  PlotVwCfg* plotConfig() const;
  const tg_colors& plotColors() const { return plotColors_; }
  const tg_color_table& colorTable() const { return colorTable_; }
  double lastDrawTime() const { return lastDrawTime_; }
  PCntrlPnl* controlPanel() const { return controlPanel_; }
  rt::Object* paramObject() const { return paramObject_; }
  PlotVw* useBackingStore(int32_t on);
  int32_t useBackingStore() const { return useBackingStore_; }
  PlotVw* setParamObject();
  virtual PlotVw* viewComplete();
  const char* defaultWindowTypeSTR() override { return "Plot Window"; }
  Layer* defaultPrintBox() override { return printGadget(); }

  // ---- drawing; the base has none of its own
  virtual PlotVw* draw();
  // "showMessageSTR:": the text in a message box for a second, then the box goes and the
  // events that came meanwhile are dropped.
  virtual PlotVw* showMessageSTR(const char* text);
  virtual PlotVw* setControlPanel() { return this; }

  // ---- the control panel
  PlotVw* createControlPanel();
  virtual PlotVw* activateControlPanel();
  virtual PlotVw* closeControlPanel();
  PlotVw* deleteControlPanel();
  // The panel as a window of the application (saved with it, opened with the plot), and back.
  PlotVw* attachControlPanel();
  PlotVw* removeControlPanel();

  StdVw* opened() override;
  StdVw* close() override;
  // "delete": the window, its panel, its icon and its configuration.
  StdVw* deleteWindow() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  // Fills the colour record from the shared colour map.
  void fillPlotColors();
  // The panel's configuration as a window configuration (nil when it is none).
  StdVwCfg* panelConfig() const;
  int32_t panelAttached() const;
  // Puts the panel over the middle of the given rectangle.
  void centrePanelOn(PT origin, PT extent);
  // The outline that glides between the plot and its panel.
  // The user places the panel, told on the application's message line how.
  void placePanel(PCntrlPnl* p);
  static void outline(PT fromOrigin, PT fromExtent, PT toOrigin, PT toExtent);
  // A submenu of the entries a collection holds (the collection goes, its entries stay); an
  // answer that is no collection gives an empty submenu.
  static Menu1* submenuOf(const char* text, rt::Object* children);
  // The drawing layer of the plots that compose their picture in its memory image: redrawn
  // through "redraw:", no border, device coordinates, clipped to the layer, on black. Without one
  // the view reports it and keeps the plain layer.
  Layer* memoryPlotLayer();
  // "Show Controller", "Copy to Clipboard" and "Window Control" under the window type.
  Menu1* plainPlotMenu();
  // The same with "X-Y Units" and "Z Units" submenus of the managers there are after the first.
  Menu1* unitsPlotMenu(rt::Object* xyUnitsMgr, rt::Object* zUnitsMgr);
  // Whether a window locked against closing keeps its controller shut, and whether the plot's
  // layer sleeps while its application is inactive (a native window's does neither).
  virtual bool panelLockedWithWindow() const { return true; }
  virtual bool layerSleepsWhenInactive() const { return true; }

  tg_colors plotColors_{};
  tg_color_table colorTable_{};
  double lastDrawTime_ = 0;
  PCntrlPnl* controlPanel_ = nullptr;
  Config* controlPanelConfig_ = nullptr;
  rt::Object* paramObject_ = nullptr;
  int32_t useBackingStore_ = 1;
};

// The base of the plot control panels: holds the plot view and configuration it serves and talks
// back to the view only through notices (changed, close, attach, delete).
// One button of a panel's button columns: its text, its action and its kind (0 a push button
// acting after its delay, 1 a blank one, 2 a latch).
struct PanelButton {
  const char* text;
  rt::Sel action;
  int8_t kind;
};

class PCntrlPnl : public StdVw {
  TS_OBJECT(PCntrlPnl)
 public:
  PCntrlPnl() = default;
  explicit PCntrlPnl(rt::ArchiveInit a) : StdVw(a) {}
  static int32_t cycleButtons();
  static void cycleButtons(int32_t on);

  PCntrlPnl* plotView(PlotVw* v);
  PlotVw* plotView() const { return plotView_; }
  PCntrlPnl* plotConfig(PlotVwCfg* c);
  PlotVwCfg* plotConfig() const { return plotConfig_; }
  // Re-reads the settings from the plot configuration.
  virtual PCntrlPnl* reset();
  // "Update": the plot redraws with the working copy.
  PCntrlPnl* update();
  // "Reset": the configuration's settings again, and the plot redraws with them.
  PCntrlPnl* userReset();
  PCntrlPnl* patchTitle();
  // Class "createViewOf:masterView:": the window, its shortened title, and a layer that a back
  // layer shares rather than owns.
  static PCntrlPnl* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  Layer* defaultStretchBox() override { return nullptr; }
  // A plain box confined to the window the panel sits in: a panel is placed, never sized, and its
  // place reads nothing the user needs.
  EchoBox2* defaultEchoBox() override { return Layer::defaultEchoBox(); }
  // None while the panel is a window of the application: such a panel is removed with "Delete".
  Layer* defaultCloseBox() override;
  const char* defaultWindowTypeSTR() override { return "Plot Controller"; }
  Menu1* defaultMenu() override;
  int32_t attached() const;
  StdVw* close() override;
  PCntrlPnl* attach();
  PCntrlPnl* deleteFromApp();
  PCntrlPnl* ignore() { return this; }
  // 0 while the panel writes into its own fields, whose notices are then not acted on.
  int32_t fieldNotices() const { return fieldNotices_; }

 protected:
  // A click on one of the panel's buttons: a latch or toggle flips before its action, a push
  // button shows pressed while it acts; "ignore" and an empty action do nothing.
  void pushed(Button* b);
  // Sets the buttons up as given and lays them out in columns of perColumn from 5 pixels into the
  // application layer, each column right of the one before; the panel ends 5 pixels beyond the
  // last button.
  void layOutButtons(Button* const* buttons, const PanelButton* kinds, int count, int perColumn, int top = 5,
                     int width = 122);
  // One press of a cycle button: steps the value through 0 .. largest (down nonzero: backwards,
  // each end wrapping to the other), names it on the given button and, held with auto-repeat on,
  // steps again every half second. A slow step takes the half second even without auto-repeat.
  void cycleValue(Timer** timer, Button* shown, int32_t* value, int32_t down, int32_t largest,
                  const char* (*name)(int32_t), bool slow = false);
  // A click on a button whose cycling steps name their values on it: it becomes namedButton_,
  // then is pushed; "ignore" and an empty action do nothing.
  void pushedNaming(Button* b);
  // cycleValue on namedButton_, then the dependents hear the aspect (the plot waits for Update).
  void cycleNamed(Timer** timer, int32_t* value, int32_t down, int32_t largest, const char* (*name)(int32_t),
                  rt::Sel aspect, bool slow = false);
  // Adds the panel to, or removes it from, the dependents of each control there is.
  void watchControls(std::initializer_list<rt::Object*> controls, bool on);
  // The two fields of a z full-scale pair (the upper one holds the first value) in the height
  // display unit; without a converter the values are taken as they are.
  struct ZFsFields {
    LabelValueLabel* upper = nullptr;
    LabelValueLabel* lower = nullptr;
    rt::Object* converter = nullptr;
    rt::Object* cell = nullptr;
    int32_t unit = 0;
    int32_t decimals = 0;
    const char* unitSTR = "";
  };
  // Between the display unit and the cell's standard one (toStandard nonzero): 0 when the
  // conversion gives no value (v unchanged), else 1.
  static int32_t zConvert(const ZFsFields& z, double* v, int32_t toStandard);
  // Each field shows its value when set and convertible (else nothing) under the pair's labels.
  void showZFs(const ZFsFields& z, const fsValsInfo& fs);
  // The typed value of one field (0 upper, 1 lower): kept and shown again, or, when it is no
  // number or cannot be converted, unset with the field emptied.
  void takeZInput(const ZFsFields& z, fsValsInfo* fs, int which);
  // The next pair mode (after 3 comes 0): both values unset, both fields empty.
  void nextZFsPair(const ZFsFields& z, fsValsInfo* fs);
  // With auto-repeat on, waits out the half second of a held cycle button and takes at most one
  // pending event: true while a mouse button stays down (the timer is started again).
  bool repeatStep(Timer** timer);
  // Writes a text into a field with its notices ignored.
  void writeField(LabelValueLabel* f, const char* text);
  void writeField(LabelValue* f, const char* text);
  // A value formatted for a 9-character field with the given decimals (the padding left out).
  void showNumber(LabelValueLabel* f, double v, int32_t decimals);

  PlotVwCfg* plotConfig_ = nullptr;
  PlotVw* plotView_ = nullptr;
  int32_t fieldNotices_ = 1;
  Button* namedButton_ = nullptr;

 private:
  void writeValue(Layer* value, const char* text);
};

// The window of a plot that comes with a later release: making one shows a message for a second
// and answers nil, so the window stays closed.
class LaterPlotVw : public StdVw {
  TS_OBJECT(LaterPlotVw)
 public:
  static constexpr const char* kMessage = " This plot window comes with a later release. ";
  LaterPlotVw() = default;
  explicit LaterPlotVw(rt::ArchiveInit a) : StdVw(a) {}
  static LaterPlotVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
};
