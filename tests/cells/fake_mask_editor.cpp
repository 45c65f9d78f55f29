/*
 * Answers the cells' messages, which the table below binds to its methods, from one camera-sized
 * mask buffer and an owned list of figures. The buffer is allocated once and painted afresh at
 * each request for the default mask, so the pointer handed out stays the same while its contents
 * follow the editor's current state. A new list, a clear and the destructor share one helper that
 * frees the old figures.
 */
#include "fake_mask_editor.h"

#include <gtest/gtest.h>

#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "masks/figure.h"
#include "masks/geometric.h"
#include "masks/point_f.h"
#include "runtime/class_def.h"

TS_CLASS(FakeMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("cameraPixelToCameraRealCoord:", toReal), TS_OP("cameraPixelToCameraRealWidth:", toRealWidth),
         TS_OP("setDefaultMask:", setDefaultMask), TS_OP("clearDefaultMask", clearDefaultMask),
         TS_OP("updateView", updateView), TS_OP("updateVideoMonitor", updateVideoMonitor),
         TS_OP("dfltCursorExclude", dfltCursorExclude), TS_OP("dfltCursorInclude", dfltCursorInclude),
         TS_OP("dfltCursorIncluded", dfltCursorIncluded), TS_OP("figures", drawList),
         TS_OP("defaultMask", defaultMask));

FakeMaskEditor::FakeMaskEditor() {
  dm_init_mask(&mask_);
  mask_.window = {0, 0, kFakeCamW, kFakeCamH};
  EXPECT_EQ(dm_alloc_mask(&mask_), 0);
  // The editor's mask image starts cleared: its figures are painted into one plane of it.
  mt_fill_mask(&mask_, 0);
  mask_.bits = 1;
  raster_.camera(kFakeCamW, kFakeCamH, -kFakeCamW / 2.f, kFakeCamW / 2.f, -kFakeCamH / 2.f, kFakeCamH / 2.f);
}

FakeMaskEditor::~FakeMaskEditor() {
  dropFigures();
  dm_free_mask(&mask_);
}

rt::Object* FakeMaskEditor::toReal(rt::Object* p) {
  auto* q = static_cast<PointF*>(p);
  // The offsets are 159.5 and 119.5, so x pixel 0 maps to -159.5 and pixel 319 to 159.5; corners()
  // adds the same offsets back.
  return PointF::newXY(q->x() - (kFakeCamW / 2.f - 0.5f), q->y() - (kFakeCamH / 2.f - 0.5f));
}

FakeMaskEditor* FakeMaskEditor::setDefaultMask(rt::OrdCltn* list) {
  dropFigures();
  // The editor owns the list from here on: it and its figures are freed at the next replacement,
  // clear or destruction.
  figures = list;
  return this;
}

FakeMaskEditor* FakeMaskEditor::clearDefaultMask() {
  ++cleared;
  dropFigures();
  included = 1;
  return this;
}

void* FakeMaskEditor::defaultMask() {
  const MaskImage image{mask_.matrix, kFakeCamW, kFakeCamH, mask_padded_width(mask_.window)};
  // The first case that holds wins: a rectangle hides both the empty flag and any figures.
  if (rect.width > 0) {
    mt_fill_mask(&mask_, 0);
    EXPECT_EQ(mt_set_mask_window(&mask_, &rect, 1), 0);
  } else if (empty) {
    mt_fill_mask(&mask_, 0);
  } else if (figures && figures->size()) {
    raster_.paintMask(image, figures, nullptr, 1);
  } else {
    mt_fill_mask(&mask_, 1);
  }
  return &mask_;
}

std::vector<std::pair<double, double>> FakeMaskEditor::corners(int i) const {
  std::vector<std::pair<double, double>> out;
  auto* f = static_cast<Figure*>(figures->at(i));
  rt::OrdCltn* pts = f->geometric()->points();
  for (uint32_t k = 0; k < pts->size(); ++k) {
    auto* p = static_cast<PointF*>(pts->at(int(k)));
    out.push_back({p->x() + (kFakeCamW / 2.0 - 0.5), p->y() + (kFakeCamH / 2.0 - 0.5)});
  }
  return out;
}

void FakeMaskEditor::dropFigures() {
  if (!figures) return;
  figures->freeContents();
  figures->free();
  figures = nullptr;
}
