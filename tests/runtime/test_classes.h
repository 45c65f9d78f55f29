// Classes the run-time tests declare the way every class of the object layer is declared.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/block.h"
#include "runtime/char_string.h"
#include "runtime/object.h"
#include "runtime/owners.h"
#include "runtime/str.h"

// A base with an abstract operation and a by-name entry that calls a virtual.
class Shape : public rt::Object {
  TS_OBJECT(Shape)
 public:
  virtual double area() const;  // subclass responsibility
  int32_t kind() const { return kind_; }
  void kind(int32_t k) { kind_ = k; }
  // "label:with:" takes a text and an operation name and answers an object.
  rt::CharString* labelWith(const char* text, rt::Sel op);

 protected:
  int32_t kind_ = 0;
};

class Circle : public Shape {
  TS_OBJECT(Circle)
 public:
  double area() const override;
  double radius() const { return radius_; }
  Circle* radius(double r) {
    radius_ = r;
    return this;
  }
  // "radius:" on the class side: a new circle of that radius.
  static Circle* radius(const rt::Class* cls, double r);
  // "grow:by:" with an integer and a double.
  double growBy(int32_t times, double step);
  enum class Fill : int8_t { none, solid, hatched };
  void fill(Fill f) { fill_ = f; }
  Fill fill() const { return fill_; }
  // "sameAs:" takes only circles.
  bool sameAs(Circle* other) const { return other && other->radius_ == radius_; }

 private:
  double radius_ = 0;
  Fill fill_ = Fill::none;
};

// Overrides area without an entry of its own: the inherited entry reaches the override.
class Square : public Shape {
  TS_OBJECT(Square)
 public:
  double area() const override { return side_ * side_; }
  int32_t side_ = 0;
};

// An abstract shape whose class has no entry for area: calling it reports the duty.
// Answers some of its operations by name through a part it holds, or with a fixed text.
class Blob : public Shape {
  TS_OBJECT(Blob)
 public:
  struct Tally {
    int32_t n = 0;
    int32_t add(int32_t k) { return n += k; }
    int32_t count() const { return n; }
    void clear() { n = 0; }
  };
  int32_t count() const { return tally_.count(); }
  rt::CharString* quoted(const char* text) { return rt::CharString::sprintf("<%s>", text); }

 private:
  Tally tally_;
};

struct point2 {
  int32_t x = 0;
  int32_t y = 0;
};

// One field of every kind the archive knows; counts terminations and records notifications.
class Probe : public rt::Object {
  TS_OBJECT(Probe)
 public:
  Probe() = default;
  ~Probe() override;
  bool sharable() const override { return sharable_; }
  void terminate() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void fileComplete(rt::AsciiFiler* filer) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

  // Set by tests.
  Probe* next_ = nullptr;
  rt::Object* other_ = nullptr;
  rt::Str text_;
  rt::Sel op_;
  const rt::Class* cls_ = nullptr;
  const rt::Class* clsRec_ = nullptr;
  int8_t c_ = 0;
  uint8_t uc_ = 0;
  int16_t s_ = 0;
  uint16_t us_ = 0;
  int32_t i_ = 0;
  uint32_t ui_ = 0;
  int32_t l_ = 0;
  int32_t hidden_ = 0;
  float f_ = 0;
  double d_ = 0;
  double e_ = 0;
  int32_t arr_[3] = {0, 0, 0};
  point2 pt_;
  rt::Block block_;
  double* raw_ = nullptr;

  // Not archived.
  bool sharable_ = true;
  bool wantsCompletion_ = false;
  // A block this object registers as a pointer record when it is written.
  rt::Block* registers_ = nullptr;
  uint32_t shareCountAtAwake_ = 0;
  int awakened_ = 0;
  int completed_ = 0;
  std::vector<std::pair<rt::Object*, std::string>> updates_;
  // When set, ending this object frees next_ (an owner of what it links to).
  bool ownsNext_ = false;
  // When set, the next update frees this object (a dependent freeing another).
  Probe* freeOnUpdate_ = nullptr;
  // When set, every update announces the same aspect from this object (a nested notification).
  rt::Object* relayTo_ = nullptr;
  // Probe::destroyed as seen by the last update.
  int destroyedAtUpdate_ = -1;

  static int terminated;
  static int destroyed;
  // Objects woken by a reader after they were freed (an i_ of 88 frees other_ when it wakes, as
  // an owner of carried data does).
  static int wokenAfterRelease;
  static std::vector<std::string> log;  // "<text>:<aspect>" of every update, in order
};

// Holds references of declared classes, for reference checks of the reader.
class Holder : public rt::Object {
  TS_OBJECT(Holder)
 public:
  bool sharable() const override { return true; }
  rt::CharString* label_ = nullptr;
  rt::Object* any_ = nullptr;
  rt::IdArray* array_ = nullptr;
};

// Holder fields: an object it owns and one it only watches.
class Keeper : public rt::Object {
  TS_OBJECT(Keeper)
 public:
  Keeper() = default;
  // A copy watches what the original watches; what the original owns stays the original's.
  Keeper(const Keeper& o) : rt::Object(o), seen_(o.seen_) {}
  bool sharable() const override { return true; }
  rt::Owned<Probe> kept_;
  rt::Watch<Probe> seen_;
};

// Frees everything reachable from root at once (tests own whole graphs).
void destroy_graph(rt::Object* root);
