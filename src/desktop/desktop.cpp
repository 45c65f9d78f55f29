#include "desktop/desktop.h"

#include "model/runtime/class_def.h"

TS_CLASS(BaseLyr, BaseLayer, TS_BORDER_LAYER_DESC "i@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("applicationLayer", applicationLayer));

namespace {
BaseLyr* g_desktop = nullptr;
void (*g_serve)() = nullptr;
}  // namespace

BaseLyr* BaseLyr::desktop() { return g_desktop; }

void BaseLyr::serveBetweenEvents(void (*serve)()) { g_serve = serve; }

BaseLyr* BaseLyr::initialize() {
  BaseLayer::initialize();
  g_desktop = this;
  return this;
}

void BaseLyr::terminate() {
  if (g_desktop == this) g_desktop = nullptr;
  BaseLayer::terminate();
}

void BaseLyr::betweenEvents() {
  if (g_serve) g_serve();
}
