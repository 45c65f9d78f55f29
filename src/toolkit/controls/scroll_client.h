// The contents protocol as the self-contained scroll bars ask it of their client, by name, so that
// a client class answers with its own operations (a cooperating layer with what its owner set).
// Without a client every answer is zero.
#pragma once
#include "runtime/object.h"
#include "toolkit/layers/layer.h"
#include "toolkit/geometry/quad.h"

namespace scroll_client {

inline PT point(Layer* c, rt::Sel op) { return c ? PT(c->perform(op).pt()) : 0; }
inline PT start(Layer* c) { return point(c, rt::sel<"contentsStart">); }
inline PT increaseUnit(Layer* c) { return point(c, rt::sel<"increaseUnitSize">); }
inline PT decreaseUnit(Layer* c) { return point(c, rt::sel<"decreaseUnitSize">); }
inline PT page(Layer* c) { return point(c, rt::sel<"pageSize">); }
inline void scroll(Layer* c, PT delta) {
  if (c) c->perform(rt::sel<"scrollContents:">, rt::Value::point(uint32_t(delta)));
}

struct Area {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  int16_t width() const { return int16_t(right - left + 1); }
  int16_t height() const { return int16_t(bottom - top + 1); }
};
// The whole contents area; the quad the client answers is the caller's to free.
inline Area area(Layer* c) {
  Area a;
  if (!c) return a;
  auto* q = c->perform(rt::sel<"maxContentsArea">).as<Quad>();
  if (!q) return a;
  a = {q->left(), q->top(), q->right(), q->bottom()};
  q->free();
  return a;
}

}  // namespace scroll_client
