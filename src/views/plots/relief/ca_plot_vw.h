// The angle plot: how an amplitude varies with direction over -90..+90 degrees, drawn as a
// half-disc: a profile whose distance from the centre grows with the amplitude, spokes for up to
// six chosen directions with their legend, and arcs for the base level and the amplitude
// threshold. The configuration keeps the eight switches; the view draws everything itself into
// its graphic layer's memory image and copies it to the screen.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"

class GraphicLayer;

class CaPlotVwCfg : public MatPlotVwCfg {
  TS_OBJECT(CaPlotVwCfg)
 public:
  static constexpr int kDirections = 6;
  CaPlotVwCfg() = default;
  CaPlotVwCfg(const CaPlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  void* datamatPtr();
  // Direction n (0 .. 5) is the switch angle1 .. angle6.
  int32_t angle(int n) const { return n >= 0 && n < kDirections ? angles_[size_t(n)] : 0; }
  CaPlotVwCfg* angle(int n, int32_t on);
#define TS_CA_ANGLE(k)                                  \
  int32_t angle##k() const { return angle(k - 1); }     \
  CaPlotVwCfg* angle##k(int32_t on) { return angle(k - 1, on); }
  TS_CA_ANGLE(1)
  TS_CA_ANGLE(2)
  TS_CA_ANGLE(3)
  TS_CA_ANGLE(4)
  TS_CA_ANGLE(5)
  TS_CA_ANGLE(6)
#undef TS_CA_ANGLE
  int32_t ampThres() const { return ampThres_; }
  CaPlotVwCfg* ampThres(int32_t on) { return ampThres_ = on, this; }
  int32_t ampBase() const { return ampBase_; }
  CaPlotVwCfg* ampBase(int32_t on) { return ampBase_ = on, this; }

 private:
  std::array<int32_t, kDirections> angles_{1, 1, 1, 1, 1, 1};
  int32_t ampThres_ = 1;
  int32_t ampBase_ = 1;
};

class CaCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(CaCntrlPnlCfg)
 public:
  CaCntrlPnlCfg() = default;
  CaCntrlPnlCfg(const CaCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

class CaPlotVw : public PlotVw {
  TS_OBJECT(CaPlotVw)
 public:
  static constexpr int kHalf = 91;  // radii per half: directions 0 .. 90 degrees
  // The half-disc of a view W x H: the radius scale, the centre and the radius of amplitude 0.
  struct Geometry {
    int32_t scale = 0, cx = 0, cy = 0, base = 0;
  };
  static Geometry geometry(int32_t W, int32_t H);
  // The profile's points: directions 0 .. -90 degrees from the second radii, then 0 .. 90 from
  // the first (each half one polyline).
  static std::vector<PT> profilePoints(const Geometry& g, const int32_t* first, const int32_t* second);
  // The point at the angle (radians) and radius about the centre.
  static PT pointAt(const Geometry& g, double radians, int32_t r);
  // The legend of direction i (0 .. 5) at the given direction.
  static void legendText(int i, double direction, char out[32]);

  CaPlotVw() = default;
  explicit CaPlotVw(rt::ArchiveInit a) : PlotVw(a) {}
  PlotVw* initPlotView() override;
  Layer* defaultApplicationLayer() override;
  Menu1* defaultMenu() override;
  PT defaultExtent() const override { return pt_make(500, 300); }
  GraphicLayer* plotLayer() const;

  PlotVw* draw() override;
  CaPlotVw* redraw(int32_t) { return draw(), this; }
  CaPlotVw* drawAgain(int32_t clear);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  const Geometry& lastGeometry() const { return geo_; }
  // The profile of the last drawing (empty when it had none).
  std::vector<PT> lastProfile() const { return profile_ ? profilePoints(geo_, first_, second_) : std::vector<PT>{}; }
  int32_t largestRadius() const { return largest_; }
  int32_t threshRadius() const { return threshRadius_; }
  // The view's own switches: directions 0 .. 5, then the base (6) and the threshold (7).
  int32_t shown(int k) const { return k >= 0 && k < 6 ? on_[size_t(k)] : k == 6 ? base_ : k == 7 ? thres_ : 0; }

 private:
  void takeSwitches(rt::Sel only);
  bool printing() const;
  void getData();
  void drawBackground();
  void drawAxes();
  void drawProfile();
  void drawThresOrBase(int which);
  void drawGraph(double direction, int32_t color);
  void drawLegend(int i, float x);
  void updatePlot();
  void erasePlot();
  int32_t spokeColor(int i) const;

  int32_t hasData_ = 0;
  int32_t device_ = 0;
  Geometry geo_{};
  const double* directions_ = nullptr;
  int32_t count_ = 0;
  std::array<int32_t, 6> on_{1, 1, 1, 1, 1, 1};
  int32_t base_ = 1, thres_ = 1;
  int32_t first_[kHalf] = {}, second_[kHalf] = {};
  bool profile_ = false;
  int32_t largest_ = 0;
  int32_t threshRadius_ = 0;
};

class Button;

// The angle plot's panel: latch buttons for the six directions and the two arcs, each switch
// redrawing the plot at once, and "Update", "Reset" and "Set".
class CaCntrlPnl : public PCntrlPnl {
  TS_OBJECT(CaCntrlPnl)
 public:
  static constexpr int kButtons = 12;
  CaCntrlPnl() = default;
  explicit CaCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  StdVw* createLayers() override;
  PCntrlPnl* reset() override;
  CaCntrlPnl* saveChanges();
  CaCntrlPnl* userPushed(Button* b);
  Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[size_t(i)] : nullptr; }
  // Switch k: directions 1 .. 6 as 0 .. 5, then the threshold (6) and the base (7).
  int32_t switchOn(int k) const { return k >= 0 && k < 8 ? on_[size_t(k)] : 0; }
  CaCntrlPnl* toggle(int k);
#define TS_CA_SWITCH(name, k, op)                       \
  int32_t name() const { return on_[k]; }               \
  CaCntrlPnl* op() { return toggle(k); }
  TS_CA_SWITCH(angle1, 0, toggleAngle1)
  TS_CA_SWITCH(angle2, 1, toggleAngle2)
  TS_CA_SWITCH(angle3, 2, toggleAngle3)
  TS_CA_SWITCH(angle4, 3, toggleAngle4)
  TS_CA_SWITCH(angle5, 4, toggleAngle5)
  TS_CA_SWITCH(angle6, 5, toggleAngle6)
  TS_CA_SWITCH(ampThres, 6, toggleAmpThres)
  TS_CA_SWITCH(ampBase, 7, toggleAmpBase)
#undef TS_CA_SWITCH
  void terminate() override;

 private:
  std::array<Button*, kButtons> buttons_{};
  std::array<int32_t, 8> on_{1, 1, 1, 1, 1, 1, 1, 1};
};
