// The panel button of the microscope calibrators: the objective in place alone (layout 0, centred)
// or four lines, objective, zoom, resolution and field of view (layout 1, each with its heading).
#pragma once
#include <string>
#include <vector>

#include "views/panel_button_vw.h"

class VexorPanelButtonVw : public PanelButtonVw {
  TS_OBJECT(VexorPanelButtonVw)
 public:
  VexorPanelButtonVw() = default;
  explicit VexorPanelButtonVw(rt::ArchiveInit a) : PanelButtonVw(a) {}
  static VexorPanelButtonVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  static int32_t nLayouts() { return 2; }
  // The names the layout menu offers, by key.
  static const char* layoutName(int32_t key);

  PanelButtonVw* createLabels() override;
  ItemVw* doLayout() override;
  std::string formattedSelectionSTR(const std::string& s) const;
  std::string formattedZoomSTR(const std::string& s) const;
  std::string formattedResSTR(const std::string& s) const;
  std::string formattedFovSTR(const std::string& s) const;
  PT layoutExtent() const;
  int rightButtonDown() override;
  // The item's menu with "Layout" and the two layouts.
  Menu1* menu() override;
  std::vector<LayoutEntry> layouts() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  StringLayer* zoomLabel() const { return zoom_; }
  StringLayer* resLabel() const { return res_; }
  StringLayer* fovLabel() const { return fov_; }

 private:
  int32_t layout() const;
  StringLayer* zoom_ = nullptr;
  StringLayer* res_ = nullptr;
  StringLayer* fov_ = nullptr;
};
