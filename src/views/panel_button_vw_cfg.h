// The configuration of the panel button: the small button on an application's window that shows
// the current selection of the application's lateral calibrator and steps it. Unlike the other
// items its client is the application itself. It is bound to the calibrator and to the
// application's linear unit-system cell; neither binding is saved with the layout, so the
// application window configuration binds them again after a load. The view and the microscope
// read-outs come with the item views.
#pragma once
#include <cstdint>

#include "runtime/owners.h"
#include "runtime/str.h"
#include "views/item_configs.h"

class PanelButtonVwCfg : public ItemVwCfg {
  TS_OBJECT(PanelButtonVwCfg)
 public:
  PanelButtonVwCfg() = default;
  PanelButtonVwCfg(const PanelButtonVwCfg&) = default;

  // Class "createInterfaceFor:masterConfig:": the configuration of the application, bound to its
  // calibrator and linear unit-system cell.
  static PanelButtonVwCfg* createInterfaceForApp(const rt::Class* cls, rt::Object* app, Config* master);

  // Tells the calibrator "panelButton:" with this configuration, which answers with "strs:".
  PanelButtonVwCfg* calibrator(rt::Object* cal);
  rt::Object* calibrator() const { return calibrator_; }
  // Depends on the cell and takes its selection key as the unit system.
  PanelButtonVwCfg* linearUnitSystemPC(rt::Object* cell);
  rt::Object* linearUnitSystemPC() const { return unitCell_; }
  // The calibrator's selection: "strs:" when it is bound, "assignSTR:" when it changes.
  PanelButtonVwCfg* strs(const char* text);
  PanelButtonVwCfg* assignSTR(const char* text);
  const char* selectionSTR() const { return selection_.text() ? selection_.text() : ""; }
  // 1 English, 2 Metric.
  PanelButtonVwCfg* unitSystem(int32_t system);
  int32_t unitSystem() const { return unitSystem_; }
  PanelButtonVwCfg* layout(int32_t v);
  int32_t layout() const { return layout_; }
  // The microscope read-outs, each kept in its own text: the nominal zoom ("None" without a frame
  // grabber, "Free" at zoom 0), the lateral resolution and the field of view in mils (English) or
  // micrometres and millimetres (Metric), "Undefined" while the zoom or the calibration is missing.
  const char* zoomSTR();
  const char* resSTR();
  const char* fovSTR();
  PanelButtonVwCfg* performLeftButtonAction();
  PanelButtonVwCfg* performRightButtonDownAction();

  // The microscope calibrators have a view of their own; every other button shows layout 0.
  const rt::Class* viewClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  Config* disengageClients() override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  PanelButtonVwCfg* selectionText(const char* text, rt::Sel aspect);
  void forgetUnitCell();

  rt::Object* calibrator_ = nullptr;
  // The application's linear unit-system cell, which the application frees. A copy of it read
  // from an older file keeps only the share it was made with, freed by the first configuration
  // that read it to let it go.
  rt::Watch<rt::Object> unitCell_;
  bool unitCellRead_ = false;  // the cell is such a copy
  rt::Str selection_;
  rt::Str zoom_;
  rt::Str resolution_;
  rt::Str fieldOfView_;
  int8_t unitSystem_ = 0;
  int32_t reserved_ = 0;
  int32_t layout_ = 0;
};
