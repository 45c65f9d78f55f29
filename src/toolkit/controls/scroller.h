// A scroller stands between a scroll widget (by default a basic scroll bar) and a client layer
// whose front layers are the contents. It depends on both: when the contents change it sets the
// widget's bar from them, and when the user moves the bar it scrolls the client's contents by the
// matching number of pixels. LayerScroller does this along one axis in the client's pixels.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/owners.h"
#include "toolkit/platform/gp_types.h"

class Layer;

class Scroller : public rt::Object {
  TS_OBJECT(Scroller)
 public:
  Scroller() = default;
  static Scroller* create(const rt::Class* cls);
  static Scroller* newTypeClient(const rt::Class* cls, int32_t type, rt::Object* client);
  static Scroller* newVerticalFor(const rt::Class* cls, rt::Object* client) { return newTypeClient(cls, 0, client); }
  static Scroller* newHorizontalFor(const rt::Class* cls, rt::Object* client) {
    return newTypeClient(cls, 1, client);
  }
  virtual Scroller* initialize();

  virtual Scroller* setClient(rt::Object* c);
  Layer* getClient() const;
  Scroller* widget(rt::Object* w);
  rt::Object* widget() const { return widget_; }
  virtual rt::Object* defaultWidget();
  Scroller* setOrigin(PT p);
  PT getOrigin();
  Scroller* setExtent(PT e);
  PT getExtent();
  Scroller* setWidth(int32_t w);
  int32_t getWidth();
  Scroller* setHeight(int32_t h);
  int32_t getHeight();
  Scroller* attachTo(Layer* back);
  Scroller* removeFromBackLayer();
  Scroller* update() { return updateWidget(); }
  virtual Scroller* updateWidget();
  virtual Scroller* updateClient();
  virtual Scroller* startScroll() { return this; }
  virtual Scroller* endScroll() { return this; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 protected:
  rt::Value toWidget(rt::Sel op) { return widget_ ? widget_->perform(op) : rt::Value(); }
  template <class A>
  rt::Value toWidget(rt::Sel op, const A& a) {
    return widget_ ? widget_->perform(op, a) : rt::Value();
  }

  rt::Watch<Layer> client_;  // served, not owned
  // The scroller's own, which it deletes; the layer the widget is attached to may free it first.
  // Attached, the widget's share is its back layer's list of front layers.
  rt::Watch<rt::Object> widget_;
  int32_t busy_ = 0;
};

class LayerScroller : public Scroller {
  TS_OBJECT(LayerScroller)
 public:
  LayerScroller() = default;
  LayerScroller* initialize() override;
  LayerScroller* setClient(rt::Object* c) override;
  LayerScroller* getClientInfo();
  LayerScroller* updateWidget() override;
  LayerScroller* updateClient() override;
  LayerScroller* startScroll() override;
  LayerScroller* endScroll() override;
  float dataOrg() const { return dataOrg_; }
  float dataExt() const { return dataExt_; }
  float winExt() const { return winExt_; }

 private:
  float dataOrg_ = 0;
  float dataExt_ = 0;
  float winOrg_ = 0;
  float winExt_ = 0;
  float lastEdge_ = 0;
};
