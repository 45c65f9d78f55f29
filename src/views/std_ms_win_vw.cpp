#include "views/std_ms_win_vw.h"

#include "runtime/class_def.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/child_window_border_layer.h"

TS_CLASS(StdMsWinVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("isMsWinMessage", isMsWinMessage), TS_OP("processWndMsg:", processWndMsg),
         TS_OP("printMSWindow:atx:aty:", printMSWindowAtxAty));

Layer* StdMsWinVw::defaultApplicationLayer() {
  Layer* l = nativeApplicationLayer(this);
  return l ? l : StdVw::defaultApplicationLayer();
}

Layer* StdMsWinVw::nativeApplicationLayer(StdVw* w) {
  MSWinLayer* l = MSWinLayer::newFrom(MSBorderLayer::staticClass(), w);
  if (!l) return nullptr;
  static_cast<MSBorderLayer*>(l)->borderWidth(0);
  return l;
}

int StdMsWinVw::frameLeftButtonDown(StdVw* w) {
  if (w->lockFlags() & kLockMove) return 0;
  w->toFront();
  w->moveFromUser();
  return 1;
}

Layer* StdMsWinVw::paintFrame(StdVw* w) {
  if (Layer* app = w->applicationLayer()) app->paintBackground();
  const int16_t bw = w->borderWidth();
  if (w->looks3D()) {
    w->drawShadow();
    if (w->titleShown() && stdShadow3D && stdHilite3D) {
      // Drawing coordinates start at the inside origin; the lines run from the frame's first
      // column to its last but one, just under the title bar.
      StringLayer* t = w->titleLayer();
      const int y = t->outsideTop() + t->outsideHeight() - w->top();
      const int x0 = w->outsideLeft() + 1 - w->left(), x1 = w->outsideLeft() + w->outsideWidth() - 2 - w->left();
      w->drawLineFromToColorIndex(pt_make(int16_t(x0), int16_t(y)), pt_make(int16_t(x1), int16_t(y)),
                                  stdShadow3D->colorIndex());
      w->drawLineFromToColorIndex(pt_make(int16_t(x0), int16_t(y + 1)), pt_make(int16_t(x1), int16_t(y + 1)),
                                  stdHilite3D->colorIndex());
    }
  } else if (bw < 3) {
    w->drawBorderColor(bw, w->borderColor());
  } else {
    w->drawDoubleBorderColorLineColor(bw, static_cast<DispObject*>(w->insideColor()), w->borderColor());
  }
  return w;
}
