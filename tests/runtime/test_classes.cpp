/*
 * Declares the test classes to the runtime, tying operation names such as "grow:by:" to C++
 * methods, and holds the method bodies kept out of the header. Probe records what the runtime does
 * to it: terminate and the destructor count separately, so a test can tell an object that has
 * ended from one whose memory is gone. The counters and the log are static and shared by all
 * probes, so tests compare with earlier counts or clear the log first.
 */
#include "test_classes.h"

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/id_array.h"
#include "runtime/obj_graph.h"

TS_STRUCT(point2, x, y);

TS_CLASS(Shape, rt::Object, "#SSi", rt::Archivable::yes, TS_FIELDS(kind_), TS_OP("area", area),
         TS_OP("kind", kind), TS_OP("kind:", kind), TS_OP("label:with:", labelWith));

TS_CLASS(Circle, Shape, "#SSid", rt::Archivable::inherit, TS_FIELDS(radius_), TS_OP("radius", radius),
         TS_OP("radius:", radius), TS_FACTORY("radius:", radius), TS_OP("grow:by:", growBy),
         TS_OP("sameAs:", sameAs), TS_OP("fill:", fill), TS_OP("fill", fill));

TS_CLASS(Square, Shape, "#SSii", rt::Archivable::inherit, TS_FIELDS(side_));

TS_CLASS(Blob, Shape, "#SSi", rt::Archivable::no, TS_FIELDS(), TS_PART_OP("add:", tally_, add),
         TS_PART_OP("count", tally_, count), TS_PART_FIELD_OP("tally", tally_, n),
         TS_PART_OP("clear", tally_, clear), TS_TEXT_OP("quotedName", quoted, "blob"));

TS_CLASS(Probe, rt::Object, "#SS@@**#@cCsSiIl!fde[3i]{ii}$$", rt::Archivable::yes,
         TS_FIELDS(next_, other_, text_, op_, cls_, clsRec_, c_, uc_, s_, us_, i_, ui_, l_, hidden_, f_, d_, e_, arr_,
                   pt_, block_, raw_));

TS_CLASS(Holder, rt::Object, "#SS@@@", rt::Archivable::yes, TS_FIELDS(label_, any_, array_));

TS_CLASS(Keeper, rt::Object, "#SS@@", rt::Archivable::yes, TS_FIELDS(kept_, seen_));

double Shape::area() const {
  const_cast<Shape*>(this)->subclassResponsibility(rt::sel<"area">);
  return 0;
}

rt::CharString* Shape::labelWith(const char* text, rt::Sel op) {
  return rt::CharString::sprintf("%s/%s", text, op.name());
}

double Circle::area() const { return 3.0 * radius_ * radius_; }

// Creates through cls, so cls must be Circle or a class derived from it for the cast to hold.
Circle* Circle::radius(const rt::Class* cls, double r) {
  auto* c = static_cast<Circle*>(cls->create());
  c->radius_ = r;
  return c;
}

// A radius of 2 grown 3 times by 0.5 becomes 3.5, which is also the answer.
double Circle::growBy(int32_t times, double step) {
  radius_ += times * step;
  return radius_;
}

int Probe::terminated = 0;
int Probe::destroyed = 0;
int Probe::wokenAfterRelease = 0;
std::vector<std::string> Probe::log;

Probe::~Probe() { ++destroyed; }

void Probe::terminate() {
  ++terminated;
  // In a ring of two, freeing A frees B, whose terminate frees A again while A is still ending.
  if (ownsNext_ && next_) next_->free();
  Object::terminate();
}

void Probe::updateBecause(rt::Object* sender, rt::Sel aspect) {
  Object::updateBecause(sender, aspect);
  updates_.emplace_back(sender, aspect.name());
  log.push_back(std::string(text_.text()) + ":" + aspect.name());
  // Taken before the relay and the free below, so it excludes destructions they cause.
  destroyedAtUpdate_ = destroyed;
  if (relayTo_) relayTo_->changed(aspect);
  if (Probe* victim = freeOnUpdate_) {
    // Cleared first, so an update arriving during the free cannot free the victim twice.
    freeOnUpdate_ = nullptr;
    victim->free();
  }
}

rt::Object* Probe::awakeFrom(rt::AsciiFiler* filer) {
  if (isReleased()) ++wokenAfterRelease;
  ++awakened_;
  if (i_ == 88 && other_) {
    other_->free();
    other_ = nullptr;
  }
  shareCountAtAwake_ = shareCount();
  if (wantsCompletion_ || i_ == 77) filer->sendNotification(this);
  return Object::awakeFrom(filer);
}

void Probe::fileComplete(rt::AsciiFiler*) { ++completed_; }

rt::Object* Probe::fileOutFor(rt::AsciiFiler* filer) {
  if (registers_) filer->addPointerTOC(registers_->data(), registers_->desc(), static_cast<int32_t>(registers_->count()));
  if (wantsCompletion_) filer->sendNotification(this);
  return Object::fileOutFor(filer);
}

void destroy_graph(rt::Object* root) {
  // The set is gathered before the first object is destroyed, while its links can still be
  // followed.
  for (rt::Object* o : rt::ObjGraph::reachable(root, true)) rt::destroy_now(o);
}
