/*
 * Keeps a scroll widget and a client layer in step by listening to both as a dependent. A
 * contentsAreaChanged notice from the client leads through updateBecause to updateWidget, which
 * resizes and moves the bar; a positionChanged notice from the widget leads to updateClient, which
 * scrolls the contents. The base class does the wiring and passes geometry calls on to the widget,
 * while LayerScroller supplies the arithmetic for one axis. Both directions share busy_, which
 * mutes notices raised by the scroller's own work. A drag has to open with startScroll, because
 * later moves are measured from the edge it records.
 */
#include "toolkit/controls/scroller.h"

#include "runtime/class_def.h"
#include "toolkit/controls/scroll_bar.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/opaque_layer.h"

TS_CLASS(Scroller, rt::Object, "#SS@@i", rt::Archivable::yes, TS_FIELDS(client_, widget_, busy_),
         TS_FACTORY("new", create), TS_FACTORY("newType:client:", newTypeClient),
         TS_FACTORY("newVerticalFor:", newVerticalFor), TS_FACTORY("newHorizontalFor:", newHorizontalFor),
         TS_OP("setClient:", setClient), TS_OP("getClient", getClient), TS_OP("widget:", widget),
         TS_OP("defaultWidget", defaultWidget), TS_OP("setOrigin:", setOrigin), TS_OP("getOrigin", getOrigin),
         TS_OP("setExtent:", setExtent), TS_OP("getExtent", getExtent), TS_OP("setWidth:", setWidth),
         TS_OP("getWidth", getWidth), TS_OP("setHeight:", setHeight), TS_OP("getHeight", getHeight),
         TS_OP("attachTo:", attachTo), TS_OP("removeFromBackLayer", removeFromBackLayer), TS_OP("update", update),
         TS_OP("updateWidget", updateWidget), TS_OP("updateClient", updateClient),
         TS_OP("startScroll", startScroll), TS_OP("endScroll", endScroll));
// The string repeats the one given for Scroller and adds one f for each of the five float fields,
// in step with TS_FIELDS.
TS_CLASS(LayerScroller, Scroller, "#SS@@ifffff", rt::Archivable::yes,
         TS_FIELDS(dataOrg_, dataExt_, winOrg_, winExt_, lastEdge_), TS_OP("getClientInfo", getClientInfo));

// A null cls means Scroller itself. initialize() is virtual, so a subclass made through here gets
// its own setup; an object that is not a Scroller gives null.
Scroller* Scroller::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* s = o && o->is<Scroller>() ? static_cast<Scroller*>(o) : nullptr;
  return s ? s->initialize() : nullptr;
}

// The type goes to the widget that initialize() has just installed. A refused client is reported
// by setClient, and the caller still gets a scroller, only without a client.
Scroller* Scroller::newTypeClient(const rt::Class* cls, int32_t type, rt::Object* client) {
  Scroller* s = create(cls);
  if (!s) return nullptr;
  s->toWidget(rt::sel<"setType:">, type);
  return s->setClient(client);
}

Scroller* Scroller::initialize() {
  client_ = nullptr;
  widget_ = nullptr;
  busy_ = 0;
  return widget(defaultWidget());
}

rt::Object* Scroller::defaultWidget() { return ScrollBar::create(ScrollBar::staticClass()); }

// A refused object leaves the former client in place. Accepting one does not refresh the bar: that
// waits for update() or the client's next contentsAreaChanged.
Scroller* Scroller::setClient(rt::Object* c) {
  if (!c || c == this) {
    error(rt::sel<"setClient:">, "bad object");
    return this;
  }
  // The contents are the front layers of an opaque layer: it repaints what a scroll uncovers.
  if (!c->is<OpaqueLayer>()) {
    error(rt::sel<"setClient:">, "bad client");
    return this;
  }
  if (client_) client_->removeDependent(this);
  client_ = static_cast<Layer*>(c);
  client_->addDependent(this);
  return this;
}

Layer* Scroller::getClient() const { return client_; }

// Takes ownership of w: the former widget is deleted here, and the current one in terminate().
// Listening stops before the deletion, so the old widget no longer has this scroller as a
// dependent when it goes.
Scroller* Scroller::widget(rt::Object* w) {
  if (!w || w == this) {
    error(rt::sel<"widget:">, "bad object");
    return this;
  }
  if (widget_) {
    widget_->removeDependent(this);
    widget_->perform(rt::sel<"delete">);
  }
  widget_ = w;
  widget_->addDependent(this);
  return this;
}

// Geometry calls act on the widget, not on the client. With no widget, toWidget drops the message
// and hands back an empty rt::Value.
Scroller* Scroller::setOrigin(PT p) {
  toWidget(rt::sel<"outsideOrigin:">, rt::Value::point(uint32_t(p)));
  return this;
}
PT Scroller::getOrigin() { return PT(toWidget(rt::sel<"outsideOrigin">).pt()); }
Scroller* Scroller::setExtent(PT e) {
  toWidget(rt::sel<"outsideExtent:">, rt::Value::point(uint32_t(e)));
  return this;
}
PT Scroller::getExtent() { return PT(toWidget(rt::sel<"outsideExtent">).pt()); }
// The width is narrowed to 16 bits on its way to the widget, so w must lie within -32768..32767;
// setHeight has the same limit.
Scroller* Scroller::setWidth(int32_t w) {
  toWidget(rt::sel<"outsideWidth:">, int16_t(w));
  return this;
}
int32_t Scroller::getWidth() { return int32_t(toWidget(rt::sel<"outsideWidth">).integer()); }
Scroller* Scroller::setHeight(int32_t h) {
  toWidget(rt::sel<"outsideHeight:">, int16_t(h));
  return this;
}
int32_t Scroller::getHeight() { return int32_t(toWidget(rt::sel<"outsideHeight">).integer()); }
Scroller* Scroller::attachTo(Layer* back) {
  toWidget(rt::sel<"attachTo:">, back);
  return this;
}
Scroller* Scroller::removeFromBackLayer() {
  toWidget(rt::sel<"removeFromBackLayer">);
  return this;
}

Scroller* Scroller::updateWidget() {
  subclassResponsibility(rt::sel<"updateWidget">);
  return this;
}
Scroller* Scroller::updateClient() {
  subclassResponsibility(rt::sel<"updateClient">);
  return this;
}

void Scroller::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  // The null test also matters for the comparisons below: a null sender would otherwise equal a
  // client_ or widget_ that is not set.
  if (busy_ || !sender) return;
  if (sender == client_) {
    if (aspect == rt::sel<"contentsAreaChanged">) updateWidget();
  } else if (sender == widget_) {
    if (aspect == rt::sel<"positionChanged">) updateClient();
    else if (aspect == rt::sel<"startScroll">) startScroll();
    else if (aspect == rt::sel<"endScroll">) endScroll();
  }
}

rt::Object* Scroller::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object::awakeFrom(filer);
  // Dependents are not kept in a file: a scroller read back listens to both ends again.
  if (client_) client_->addDependent(this);
  if (widget_) widget_->addDependent(this);
  return this;
}

// The widget is owned and deleted, whereas the client is merely served and just loses its
// dependent.
void Scroller::terminate() {
  if (client_) client_->removeDependent(this);
  client_ = nullptr;
  if (widget_) {
    widget_->removeDependent(this);
    widget_->perform(rt::sel<"delete">);
  }
  widget_ = nullptr;
  rt::Object::terminate();
}

// ---- LayerScroller

LayerScroller* LayerScroller::initialize() {
  Scroller::initialize();
  dataOrg_ = dataExt_ = winOrg_ = winExt_ = lastEdge_ = 0;
  return this;
}

LayerScroller* LayerScroller::setClient(rt::Object* c) {
  if (!c || c == this) {
    error(rt::sel<"setClient:">, "bad object");
    return this;
  }
  // These are the messages that getClientInfo and updateClient rely on, so they are checked before
  // the client is accepted. The base method then adds its own test for an opaque layer.
  for (rt::Sel op : {rt::Sel(rt::sel<"width">), rt::Sel(rt::sel<"height">), rt::Sel(rt::sel<"minMaxContentsX">),
                     rt::Sel(rt::sel<"minMaxContentsY">), rt::Sel(rt::sel<"scrollContents:">)})
    if (!c->respondsTo(op)) {
      error(rt::sel<"setClient:">, "object does not follow protocol");
      return this;
    }
  Scroller::setClient(c);
  return this;
}

LayerScroller* LayerScroller::getClientInfo() {
  if (!client_) {
    error(rt::sel<"getClientInfo">, "nil != client ");
    return this;
  }
  const bool horizontal = toWidget(rt::sel<"getType">).integer() != 0;
  // Positions are measured in the client's own coordinates, where the window starts at 0.
  // Scrolling therefore shows up as a change of dataOrg_, not of winOrg_.
  winOrg_ = 0;
  winExt_ = horizontal ? client_->width() : client_->height();
  const PT mm = horizontal ? client_->minMaxContentsX() : client_->minMaxContentsY();
  dataOrg_ = float(pt_x(mm));
  // Both limits are inclusive, hence the + 1: contents from -50 to 249 have an extent of 300.
  dataExt_ = float(pt_y(mm) - pt_x(mm) + 1);
  return this;
}

LayerScroller* LayerScroller::updateWidget() {
  getClientInfo();
  float length = 1, edge = 0;
  // A client of no extent has nothing to show: the whole bar.
  if (winExt_ != dataExt_ && dataExt_ > 0) {
    // Length and edge are fractions of the contents. A window of 100 over contents from -50 to 249
    // gives length 100 / 300 = 0.333 and edge (0 + 50) / 300 = 0.167.
    length = winExt_ / dataExt_;
    edge = (winOrg_ - dataOrg_) / dataExt_;
  }
  toWidget(rt::sel<"setBarLength:">, double(length));
  toWidget(rt::sel<"setBarEdgePosition:">, double(edge));
  // While the widget redraws, updateBecause ignores its notices, so a bar set from the contents
  // does not scroll them in turn.
  busy_ = 1;
  toWidget(rt::sel<"update">);
  busy_ = 0;
  return this;
}

// updateWidget moves the bar without touching lastEdge_, so the starting edge is read afresh for
// each drag.
LayerScroller* LayerScroller::startScroll() {
  lastEdge_ = float(toWidget(rt::sel<"getBarEdgePosition">).dbl());
  return this;
}

// Applies whatever movement is left since the last positionChanged; if the edge has not moved, the
// difference is 0 and nothing scrolls.
LayerScroller* LayerScroller::endScroll() { return updateClient(); }

LayerScroller* LayerScroller::updateClient() {
  if (!client_) return this;
  const float e = float(toWidget(rt::sel<"getBarEdgePosition">).dbl());
  // The contents move against the bar: an edge going from 0 to 0.167 over an extent of 300 gives
  // about -50 pixels. The next line but one rounds half away from zero, so that both directions
  // round alike.
  const float delta = (lastEdge_ - e) * dataExt_;
  lastEdge_ = e;
  const int16_t d = int16_t(delta >= 0 ? int32_t(delta + 0.5f) : int32_t(delta - 0.5f));
  if (d == 0) return this;
  const bool horizontal = toWidget(rt::sel<"getType">).integer() != 0;
  // The scroll may make the client report a changed contents area; busy_ keeps that from setting
  // the bar again in the middle of a drag.
  busy_ = 1;
  client_->perform(rt::sel<"scrollContents:">, rt::Value::point(uint32_t(horizontal ? pt_make(d, 0) : pt_make(0, d))));
  busy_ = 0;
  return this;
}
