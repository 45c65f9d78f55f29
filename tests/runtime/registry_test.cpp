// The class registry and operations by name: registration, freezing, perform:, the error hook,
// copies and exit messages.
#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "runtime/exit_messages.h"
#include "runtime/id_array.h"
#include "runtime/object_dump.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "test_classes.h"

using rt::sel;
using rt::Value;

// Whether the linked classes froze without a fault, taken before any test registers the faulty
// classes that must be rejected (a rejection stays in the registry's state for the process).
namespace {
bool g_linked_classes_froze = false;
struct FreezeLinkedClasses : ::testing::Environment {
  void SetUp() override { g_linked_classes_froze = rt::freeze_classes(); }
};
[[maybe_unused]] const auto* const g_freeze = ::testing::AddGlobalTestEnvironment(new FreezeLinkedClasses);
}  // namespace

TEST(Registry, ClassesRegisterFromTheirOwnFilesAndLinkToTheirSuperclass) {
  ASSERT_TRUE(g_linked_classes_froze);
  const rt::Class* circle = rt::class_named("Circle");
  ASSERT_EQ(circle, Circle::staticClass());
  EXPECT_STREQ(circle->name(), "Circle");
  EXPECT_EQ(circle->superclass(), Shape::staticClass());
  EXPECT_EQ(Shape::staticClass()->superclass(), rt::Object::staticClass());
  EXPECT_STREQ(circle->typeDesc(), "#SSid");
  EXPECT_EQ(circle->instanceSize(), sizeof(Circle));
  EXPECT_EQ(circle->ndxVarSize(), 0u);
  EXPECT_EQ(rt::IdArray::staticClass()->ndxVarSize(), sizeof(rt::Object*));
  EXPECT_STREQ(rt::IdArray::staticClass()->elementDesc(), "@");
  EXPECT_TRUE(circle->isSubclassOf(Shape::staticClass()));
  EXPECT_FALSE(Shape::staticClass()->isSubclassOf(circle));
  EXPECT_EQ(rt::class_named("NoSuchClass"), nullptr);
  // The dependents and share classes stand at the root.
  EXPECT_EQ(rt::class_named("DepObject"), rt::Object::staticClass());
  EXPECT_EQ(rt::class_named("SharObject"), rt::Object::staticClass());
  // Archivable marks are inherited unless a class says otherwise.
  EXPECT_TRUE(circle->archivable());
  EXPECT_FALSE(Blob::staticClass()->archivable());
}

TEST(Registry, KindMemberAndRespondsTo) {
  auto* c = rt::make<Circle>();
  auto* s = new Square;  // not made through make<>: its class is found through the virtual
  EXPECT_TRUE(c->isKindOf(Shape::staticClass()));
  EXPECT_TRUE(c->isKindOf(rt::class_named("DepObject")));
  EXPECT_FALSE(c->isMemberOf(Shape::staticClass()));
  EXPECT_TRUE(c->isMemberOf(Circle::staticClass()));
  EXPECT_FALSE(c->isKindOf(nullptr));
  EXPECT_STREQ(s->name(), "Square");
  EXPECT_TRUE(s->is<Shape>());
  EXPECT_TRUE(c->respondsTo(sel<"radius:">));       // own entry
  EXPECT_TRUE(c->respondsTo(sel<"kind:">));         // inherited entry
  EXPECT_TRUE(c->respondsTo(sel<"addDependent:">));  // root entry
  EXPECT_FALSE(s->respondsTo(sel<"radius:">));
  EXPECT_FALSE(c->respondsTo(rt::Sel()));
  EXPECT_TRUE(Circle::staticClass()->respondsTo(sel<"radius:">));  // the factory
  EXPECT_TRUE(Circle::staticClass()->instancesRespondTo(sel<"area">));
  EXPECT_TRUE(rt::is_operation(sel<"grow:by:">));
  EXPECT_FALSE(rt::is_operation(rt::intern("noOperationHasThisName:")));
  c->free();
  s->free();
}

// A guarded send of an operation no class answers leaves one line in the diagnostic log for each
// selector and receiving class; a question some class answers, asked of one that does not, is an
// ordinary question and leaves none.
TEST(Registry, AGuardedSendThatNoClassAnswersIsLoggedOncePerSelectorAndClass) {
  CapturePrintf log;
  auto* c = rt::make<Circle>();
  auto* s = new Square;
  const rt::Sel missing = rt::intern("guardedSendNobodyAnswers:");
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_FALSE(c->respondsTo(missing));
    EXPECT_FALSE(s->respondsTo(missing));
    EXPECT_FALSE(Circle::staticClass()->respondsTo(missing));
  }
  EXPECT_FALSE(s->respondsTo(sel<"radius:">));
  const std::string& text = log.text();
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("|guardedSendNobodyAnswers:|, asked of a |Circle|"), 1u) << text;
  EXPECT_EQ(count("|guardedSendNobodyAnswers:|, asked of a |Square|"), 1u) << text;
  EXPECT_EQ(count("radius:"), 0u) << "a question answered elsewhere is no skipped send";
  c->free();
  s->free();
}

TEST(Registry, PerformConvertsArgumentsAndAnswers) {
  auto* c = rt::make<Circle>();
  EXPECT_EQ(c->perform(sel<"radius:">, 2.0).obj(), c);
  EXPECT_EQ(c->perform(sel<"radius">).dbl(), 2.0);
  EXPECT_EQ(c->perform(sel<"grow:by:">, 3, 0.5).dbl(), 3.5);  // an integer and a double
  EXPECT_EQ(c->perform(sel<"kind:">, 7).kind(), Value::Kind::Nil);
  EXPECT_EQ(c->perform(sel<"kind">).integer(), 7);
  EXPECT_EQ(c->perform(sel<"area">).dbl(), 3.0 * 3.5 * 3.5);
  EXPECT_EQ(c->perform(sel<"isKindOf:">, Shape::staticClass()).integer(), 1);
  EXPECT_STREQ(c->perform(sel<"name">).str(), "Circle");
  c->perform(sel<"fill:">, 2);  // an enumeration travels as its number
  EXPECT_EQ(c->fill(), Circle::Fill::hatched);
  EXPECT_EQ(c->perform(sel<"fill">).integer(), 2);
  // A text and an operation name in, an object out.
  Value label = c->perform(sel<"label:with:">, "view", sel<"update:because:">);
  auto* text = label.as<rt::CharString>();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->str(), "view/update:because:");
  text->free();
  // perform: itself is an operation by name, taking the name as a selector or a text.
  EXPECT_EQ(c->perform(sel<"perform:">, sel<"kind">).integer(), 7);
  EXPECT_EQ(c->perform(sel<"perform:with:">, "kind:", 9).kind(), Value::Kind::Nil);
  EXPECT_EQ(c->kind(), 9);
  // Factory operations on the class side create instances of the receiving class.
  Value made = Circle::staticClass()->perform(sel<"radius:">, 1.5);
  auto* c2 = made.as<Circle>();
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->radius(), 1.5);
  Value plain = Square::staticClass()->perform(sel<"new">);
  ASSERT_NE(plain.as<Square>(), nullptr);
  EXPECT_STREQ(Circle::staticClass()->perform(sel<"name">).str(), "Circle");
  plain.obj()->free();
  c2->free();
  c->free();
}

// An operation by name may be answered by a part the object holds (a member function of it, or one
// of its fields), or by a member given a fixed text: the arguments are converted and the answer
// comes back as for any other entry.
TEST(Registry, PartsAndFixedTextsAnswerOperations) {
  auto* b = rt::make<Blob>();
  EXPECT_EQ(b->perform(sel<"add:">, 3).integer(), 3);
  EXPECT_EQ(b->perform(sel<"add:">, 2).integer(), 5);
  EXPECT_EQ(b->perform(sel<"count">).integer(), 5);
  EXPECT_EQ(b->perform(sel<"tally">).integer(), 5);
  EXPECT_EQ(b->count(), 5);
  EXPECT_EQ(b->perform(sel<"clear">).obj(), b);  // a part's member that answers nothing: the object
  EXPECT_EQ(b->count(), 0);
  auto* text = b->perform(sel<"quotedName">).as<rt::CharString>();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->str(), "<blob>");
  text->free();
  EXPECT_EQ(b->perform(sel<"kind">).integer(), b->kind());  // the superclass's entries still answer
  b->free();
}

TEST(Registry, ByNameEntriesCallThroughTheVirtual) {
  auto* sq = rt::make<Square>();
  sq->side_ = 4;
  EXPECT_EQ(sq->perform(sel<"area">).dbl(), 16.0);  // Shape's entry, Square's override
  Shape* asShape = sq;
  EXPECT_EQ(asShape->area(), 16.0);
  sq->free();
}

TEST(Registry, FailedCallsGoToTheErrorHookAndAnswerNil) {
  RtErrors errors;
  auto* c = rt::make<Circle>();
  struct Case {
    const char* what;
    Value (*call)(Circle*);
    const char* message;
  };
  const Case cases[] = {
      {"unknown operation", [](Circle* o) { return o->perform(rt::intern("spin")); },
       "Class : |Circle|\nMethod: |spin|\nDoes not recognize selector |spin|"},
      {"wrong argument count", [](Circle* o) { return o->perform(sel<"radius:">); },
       "Class : |Circle|\nMethod: |radius:|\ngiven 0 arguments, it takes 1"},
      {"argument of the wrong kind", [](Circle* o) { return o->perform(sel<"radius:">, "big"); },
       "Class : |Circle|\nMethod: |radius:|\nargument 1 is a text, the operation takes a number"},
      {"perform: of a name no class answers", [](Circle* o) { return o->perform(sel<"perform:">, "nothing"); },
       "Class : |Circle|\nMethod: |perform:|\nMethod |perform:| given invalid selector |nothing|"},
      {"factory the class does not have", [](Circle*) { return Circle::staticClass()->perform(rt::intern("spin")); },
       "Class : |Circle|\nMethod: |spin|\nDoes not recognize selector |spin|"},
  };
  for (const Case& k : cases) {
    errors.clear();
    Value v = k.call(c);
    EXPECT_TRUE(v.isNil()) << k.what;
    ASSERT_EQ(errors.count(), 1u) << k.what;
    EXPECT_EQ(errors.last(), k.message) << k.what;
  }
  // An object of the wrong class is refused like any wrong argument.
  errors.clear();
  auto* sq = rt::make<Square>();
  EXPECT_TRUE(c->perform(sel<"sameAs:">, sq).isNil());
  EXPECT_EQ(errors.last(),
            "Class : |Circle|\nMethod: |sameAs:|\nargument 1 is an object, the operation takes an object of the "
            "parameter's class");
  sq->free();
  c->free();
}

TEST(Registry, ErrorAndSubclassResponsibilityTexts) {
  RtErrors errors;
  auto* b = rt::make<Blob>();
  EXPECT_EQ(b->perform(sel<"area">).dbl(), 0.0);
  EXPECT_EQ(errors.last(), "Class : |Blob|\nMethod: |area|\nShould have implemented the |area| method.");
  EXPECT_EQ(b->error("plain %d", 5), b);
  EXPECT_EQ(errors.last(), "plain 5");
  b->error(sel<"reset">, "ident %s", "not assigned");
  EXPECT_EQ(errors.last(), "Class : |Blob|\nMethod: |reset|\nident not assigned");
  b->perform(sel<"error:">, "by name");
  EXPECT_EQ(errors.last(), "by name");
  b->notImplemented(sel<"reset">);
  EXPECT_EQ(errors.last(), "Class : |Blob|\nMethod: |reset|\nMethod |reset| not implemented");
  b->free();
}

#ifndef NDEBUG
TEST(Registry, MessagesToAFreedObjectAreCaughtInDebugBuilds) {
  RtErrors errors;
  auto* c = rt::make<Circle>();
  c->free();
  EXPECT_TRUE(c->perform(sel<"radius">).isNil());
  EXPECT_EQ(errors.last(), "Class : |Circle|\nMethod: |radius|\nmessage sent to a freed object");
  c->free();
  EXPECT_EQ(errors.last(), "Class : |Circle|\nMethod: |free|\nobject freed twice");
  rt::detail::flush_quarantine();
}
#endif

// ---- freezing checks a class's description against its fields

class Faulty : public rt::Object {
  TS_OBJECT(Faulty)
 public:
  int32_t n_ = 0;
  double d_ = 0;
  int32_t four_[4] = {};
};
// Faulty is not registered; each test builds a definition of it and asks the registry to link it.
const rt::ClassDef& Faulty::ts_def() {
  static rt::ClassDef d;
  return d;
}
const rt::Class* Faulty::staticClass() { return nullptr; }

TEST(Registry, FreezingRejectsADescriptionThatDoesNotMatchTheFields) {
  struct Case {
    const char* desc;
    rt::Archivable archivable;
    const char* reason;
  };
  using Self = Faulty;
  static const rt::FieldDesc fields[] = {TS_FIELDS(n_, d_, four_) rt::FieldDesc{}};
  static const rt::OpDef ops[] = {rt::OpDef{}};
  const Case cases[] = {
      {"#SSid[4i]", rt::Archivable::no, nullptr},
      {"#SSi", rt::Archivable::no, "the description has 1 fields, the class declares 3"},
      {"#SSii[4i]", rt::Archivable::no, "field d_ is a double, the description has 'i'"},
      {"#SSsd[4i]", rt::Archivable::no, "field n_ is an integer of 4 bytes, the description has 's'"},
      {"#SSid[3i]", rt::Archivable::no, "field four_ is not an array of 3"},
      {"#SSidi", rt::Archivable::no, "field four_ is an array, the description has 'i'"},
      {"#Sid[4i]", rt::Archivable::no, "does not start with the superclass's \"#SS\""},
      {"#SSid[4j]", rt::Archivable::no, "Illegal description char 'j'"},
  };
  int n = 0;
  for (const Case& k : cases) {
    RtErrors errors;
    // Definitions and their names live as long as the registry.
    static std::vector<std::unique_ptr<rt::ClassDef>> keep;
    static std::vector<std::string> names;
    names.push_back("Faulty" + std::to_string(n++));
    keep.push_back(std::make_unique<rt::ClassDef>(
        rt::detail::class_def<Faulty, rt::Object>(names.back().c_str(), k.desc, k.archivable, fields, ops, true)));
    const rt::Class* c = rt::class_for_def(*keep.back());
    if (!k.reason) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->name(), names.back());
      EXPECT_EQ(errors.count(), 0u);
      continue;
    }
    // A rejected class answers its nearest accepted superclass and is reported.
    EXPECT_EQ(c, rt::Object::staticClass()) << k.desc;
    ASSERT_EQ(errors.count(), 1u) << k.desc;
    EXPECT_NE(errors.last().find(k.reason), std::string::npos) << errors.last();
  }
}

// A chain whose subclasses answer operations they inherit by name with members of their own: the
// youngest entry of a name answers, the last where a class names one twice, and a class that adds
// more operations than its superclass's table holds still answers every inherited one.
class Speaker : public rt::Object {
  TS_OBJECT(Speaker)
 public:
  int32_t who() { return 1; }
  int32_t inherited() { return 10; }
};
class Loud : public Speaker {
  TS_OBJECT(Loud)
 public:
  int32_t who() { return 2; }
  int32_t first() { return 3; }
  int32_t second() { return 4; }
};
class Loudest : public Loud {
  TS_OBJECT(Loudest)
 public:
  int32_t who() { return 5; }
  int32_t extra() { return 6; }
};
TS_CLASS(Speaker, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("who", who), TS_OP("inherited", inherited));
TS_CLASS(Loud, Speaker, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("who", who), TS_OP("twice", first),
         TS_OP("twice", second));
TS_CLASS(Loudest, Loud, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("who", who),
         TS_OP("extra00", extra), TS_OP("extra01", extra), TS_OP("extra02", extra), TS_OP("extra03", extra),
         TS_OP("extra04", extra), TS_OP("extra05", extra), TS_OP("extra06", extra), TS_OP("extra07", extra),
         TS_OP("extra08", extra), TS_OP("extra09", extra), TS_OP("extra10", extra), TS_OP("extra11", extra),
         TS_OP("extra12", extra), TS_OP("extra13", extra), TS_OP("extra14", extra), TS_OP("extra15", extra),
         TS_OP("extra16", extra), TS_OP("extra17", extra), TS_OP("extra18", extra), TS_OP("extra19", extra),
         TS_OP("extra20", extra), TS_OP("extra21", extra), TS_OP("extra22", extra), TS_OP("extra23", extra),
         TS_OP("extra24", extra), TS_OP("extra25", extra), TS_OP("extra26", extra), TS_OP("extra27", extra),
         TS_OP("extra28", extra), TS_OP("extra29", extra), TS_OP("extra30", extra), TS_OP("extra31", extra),
         TS_OP("extra32", extra), TS_OP("extra33", extra), TS_OP("extra34", extra), TS_OP("extra35", extra),
         TS_OP("extra36", extra), TS_OP("extra37", extra), TS_OP("extra38", extra), TS_OP("extra39", extra),
         TS_OP("extra40", extra), TS_OP("extra41", extra), TS_OP("extra42", extra), TS_OP("extra43", extra),
         TS_OP("extra44", extra), TS_OP("extra45", extra), TS_OP("extra46", extra), TS_OP("extra47", extra),
         TS_OP("extra48", extra), TS_OP("extra49", extra), TS_OP("extra50", extra), TS_OP("extra51", extra),
         TS_OP("extra52", extra), TS_OP("extra53", extra), TS_OP("extra54", extra), TS_OP("extra55", extra),
         TS_OP("extra56", extra), TS_OP("extra57", extra), TS_OP("extra58", extra), TS_OP("extra59", extra),
         TS_OP("extra60", extra), TS_OP("extra61", extra), TS_OP("extra62", extra), TS_OP("extra63", extra),
         TS_OP("extra64", extra), TS_OP("extra65", extra), TS_OP("extra66", extra), TS_OP("extra67", extra),
         TS_OP("extra68", extra), TS_OP("extra69", extra));

TEST(Registry, TheYoungestEntryOfAnOperationAnswers) {
  auto* speaker = rt::make<Speaker>();
  auto* loud = rt::make<Loud>();
  auto* loudest = rt::make<Loudest>();
  EXPECT_EQ(speaker->perform(sel<"who">).integer(), 1);
  EXPECT_EQ(loud->perform(sel<"who">).integer(), 2);
  EXPECT_EQ(loudest->perform(sel<"who">).integer(), 5);
  EXPECT_FALSE(speaker->respondsTo(sel<"twice">));
  EXPECT_EQ(loud->perform(sel<"twice">).integer(), 4);
  EXPECT_EQ(loudest->perform(sel<"twice">).integer(), 4);
  for (auto* o : {static_cast<rt::Object*>(speaker), static_cast<rt::Object*>(loud), static_cast<rt::Object*>(loudest)}) {
    EXPECT_EQ(o->perform(sel<"inherited">).integer(), 10) << o->name();
    EXPECT_STREQ(o->perform(sel<"name">).str(), o->name());  // from the root
  }
  for (int i = 0; i < 70; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "extra%02d", i);
    EXPECT_EQ(loudest->perform(rt::intern(name)).integer(), 6) << name;
    EXPECT_FALSE(loud->respondsTo(rt::intern(name))) << name;
  }
  speaker->free();
  loud->free();
  loudest->free();
}

// ---- copies

TEST(Copies, ShallowCopySharesReferencesAndCopiesTexts) {
  auto* p = rt::make<Probe>();
  auto* q = rt::make<Probe>();
  p->next_ = q;
  p->text_.assign("alpha");
  p->i_ = 12;
  auto* c = static_cast<Probe*>(p->shallowCopy());
  EXPECT_TRUE(c->isMemberOf(Probe::staticClass()));
  EXPECT_EQ(c->next_, q);
  EXPECT_EQ(c->i_, 12);
  EXPECT_STREQ(c->text_.c_str(), "alpha");
  EXPECT_NE(c->text_.c_str(), p->text_.c_str());
  EXPECT_EQ(c->shareCount(), 1u);
  auto* d = static_cast<Probe*>(p->copy());
  EXPECT_EQ(d->next_, q);
  for (Probe* o : {p, q, c, d}) o->free();
}

TEST(Copies, DeepCopyCopiesTheGraphWithItsCyclesAndSharing) {
  auto* a = rt::make<Probe>();
  auto* b = rt::make<Probe>();
  auto* shared = rt::make<rt::CharString>("s");
  auto* arr = rt::make<rt::IdArray>(2);
  a->next_ = b;
  b->next_ = a;  // a cycle
  a->other_ = shared;
  arr->atPut(0, shared);
  arr->atPut(1, a);
  b->other_ = arr;
  auto* ca = static_cast<Probe*>(a->deepCopy());
  ASSERT_NE(ca, nullptr);
  auto* cb = ca->next_;
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(ca, a);
  EXPECT_NE(cb, b);
  EXPECT_EQ(cb->next_, ca);
  auto* carr = static_cast<rt::IdArray*>(cb->other_);
  ASSERT_TRUE(carr->is<rt::IdArray>());
  EXPECT_NE(carr, arr);
  EXPECT_EQ(carr->at(0), ca->other_);  // the shared text is copied once
  EXPECT_NE(ca->other_, shared);
  EXPECT_EQ(carr->at(1), ca);
  EXPECT_STREQ(static_cast<rt::CharString*>(ca->other_)->str(), "s");
  destroy_graph(a);
  destroy_graph(ca);
}

TEST(Dump, ListsTheDeclaredFields) {
  auto* c = rt::make<Circle>();
  c->radius(2.5)->kind(3);
  EXPECT_EQ(rt::dump_object(c), "Circle\n  kind_ = 3\n  radius_ = 2.5\n");
  auto* a = rt::make<rt::IdArray>(2);
  a->atPut(1, c);
  EXPECT_EQ(rt::dump_object(a), "IdArray\n  capacity_ = 2\n  elements_ = pointer\n  elements = [nil, Circle]\n");
  a->free();
  c->free();
}

// ---- exit messages

class Quitter : public rt::Object {
  TS_OBJECT(Quitter)
 public:
  static std::vector<std::string> heard;
  void shutDown(int status) { heard.push_back(std::string(name_) + " status " + std::to_string(status)); }
  void clearWithStatus(const char* what, int status) {
    heard.push_back(std::string(name_) + " " + what + " " + std::to_string(status));
  }
  const char* name_ = "";
};
std::vector<std::string> Quitter::heard;
TS_CLASS(Quitter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("shutDown:", shutDown),
         TS_OP("clear:status:", clearWithStatus));

TEST(ExitMessages, DeliveredOnceMostRecentFirstWithTheStatus) {
  auto* hw = rt::make<Quitter>();
  auto* video = rt::make<Quitter>();
  auto* gone = rt::make<Quitter>();
  hw->name_ = "hardware";
  video->name_ = "video";
  rt::add_exit_message(hw, sel<"shutDown:">);
  rt::add_exit_message(gone, sel<"shutDown:">);
  rt::add_exit_message(video, sel<"clear:status:">, "monitors");
  EXPECT_EQ(rt::exit_message_count(), 3u);
  gone->free();  // a receiver freed before the exit is not sent anything
  EXPECT_EQ(rt::exit_message_count(), 2u);
  rt::deliver_exit_messages(4);
  rt::deliver_exit_messages(5);  // once each
  EXPECT_EQ(Quitter::heard, (std::vector<std::string>{"video monitors 4", "hardware status 4"}));
  hw->free();
  video->free();
}
