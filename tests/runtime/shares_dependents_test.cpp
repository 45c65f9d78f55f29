// Shares (shared$, free, notOwner$), dependents (addDependent:, changed:, deferred releases) and
// the holders that own or watch objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "support/rt_errors.h"
#include "test_classes.h"

namespace shares_dependents_test {

using rt::sel;

namespace {

struct Counts {
  int flushed = (rt::detail::flush_quarantine(), 0);  // earlier frees settle first
  int terminated = Probe::terminated;
  int destroyed = Probe::destroyed;
  int newTerminations() const { return Probe::terminated - terminated; }
  int newDestructions() const {
    rt::detail::flush_quarantine();
    return Probe::destroyed - destroyed;
  }
};

Probe* probe(const char* text) {
  auto* p = rt::make<Probe>();
  p->text_.assign(text);
  return p;
}

}  // namespace

TEST(Shares, TheLastFreeTerminates) {
  Counts n;
  Probe* once = probe("once");
  EXPECT_EQ(once->shareCount(), 1u);
  EXPECT_EQ(once->free(), nullptr);
  EXPECT_EQ(n.newTerminations(), 1);

  Probe* twice = probe("twice");
  size_t sharedBefore = rt::shared_object_count();
  EXPECT_EQ(twice->shared(), twice);
  EXPECT_EQ(twice->shareCount(), 2u);
  twice->shared();
  EXPECT_EQ(twice->perform(sel<"shareCount$">).integer(), 3);
  EXPECT_EQ(rt::shared_object_count(), sharedBefore + 1);
  twice->free();
  twice->free();
  EXPECT_EQ(n.newTerminations(), 1);  // two frees only counted down
  EXPECT_EQ(twice->shareCount(), 1u);
  EXPECT_EQ(rt::shared_object_count(), sharedBefore);
  twice->free();
  EXPECT_EQ(n.newTerminations(), 2);
  EXPECT_EQ(n.newDestructions(), 2);
}

TEST(Shares, NotOwnerNeverDestroys) {
  Counts n;
  Probe* p = probe("p");
  p->notOwner();
  EXPECT_EQ(p->shareCount(), 1u);
  p->shared();
  p->perform(sel<"notOwner$">);
  EXPECT_EQ(p->shareCount(), 1u);
  EXPECT_EQ(n.newTerminations(), 0);
  p->free();
  EXPECT_EQ(n.newTerminations(), 1);
}

// Owners in a ring (each frees the next as it ends, one of them its own owner) end once each when
// one is freed: the link back to an object that is already ending lets it go with itself.
TEST(Shares, OwnersInARingEndOnceEach) {
  for (int size : {1, 2, 3}) {
    SCOPED_TRACE(size);
    Counts n;
    RtErrors errors;
    std::vector<Probe*> ring;
    for (int i = 0; i < size; ++i) ring.push_back(probe("ring"));
    for (int i = 0; i < size; ++i) {
      ring[size_t(i)]->next_ = ring[size_t((i + 1) % size)];
      ring[size_t(i)]->ownsNext_ = true;
    }
    ring[0]->free();
    EXPECT_EQ(n.newTerminations(), size);
    EXPECT_EQ(n.newDestructions(), size);
    EXPECT_EQ(errors.count(), 0u) << errors.last();
  }
}

TEST(Shares, AnObjectThatIsNotSharableRefusesAShare) {
  RtErrors errors;
  Probe* p = probe("p");
  p->sharable_ = false;
  EXPECT_EQ(p->shared(), p);
  EXPECT_EQ(errors.last(), "Object not sharable");
  EXPECT_EQ(p->shareCount(), 1u);
  auto* list = rt::make<rt::OrdCltn>();  // collections are not sharable
  EXPECT_EQ(list->perform(sel<"sharable$">).integer(), 0);
  list->free();
  p->free();
}

TEST(Dependents, ChangedSendsUpdateBecauseToEachDependentInOrder) {
  Probe* model = probe("model");
  Probe* a = probe("a");
  Probe* b = probe("b");
  EXPECT_EQ(model->changed(), model);  // no dependents: nothing happens
  EXPECT_EQ(model->dependents(), nullptr);
  EXPECT_EQ(model->removeDependent(a), nullptr);
  size_t tables = rt::dependents_count();
  model->addDependent(a)->addDependent(b)->addDependent(a);  // a second add is ignored
  EXPECT_EQ(rt::dependents_count(), tables + 1);
  ASSERT_NE(model->dependents(), nullptr);
  EXPECT_EQ(model->dependents()->size(), 2u);
  Probe::log.clear();
  model->changed(sel<"increased">);
  model->perform(sel<"changed">);
  EXPECT_EQ(Probe::log, (std::vector<std::string>{"a:increased", "b:increased", "a:changed", "b:changed"}));
  ASSERT_EQ(a->updates_.size(), 2u);
  EXPECT_EQ(a->updates_[0].first, model);
  EXPECT_EQ(model->removeDependent(a), a);
  EXPECT_EQ(model->removeDependent(a), nullptr);  // not a dependent any more
  Probe::log.clear();
  model->changed();
  EXPECT_EQ(Probe::log, (std::vector<std::string>{"b:changed"}));
  for (Probe* p : {model, a, b}) p->free();
  EXPECT_EQ(rt::dependents_count(), tables);
}

// A long list keeps the joining order through removals from anywhere, returns, repeated adds
// and releases, against a plain vector doing the same.
TEST(Dependents, ALongListKeepsTheJoiningOrderWhateverLeaves) {
  Probe* model = probe("model");
  Probe* other = probe("other");
  std::vector<rt::Object*> all, want, wantOther;
  for (int i = 0; i < 3000; ++i) all.push_back(rt::make<rt::OrdCltn>());
  for (rt::Object* o : all) model->addDependent(o);
  for (int i = 0; i < 3000; i += 7) {
    other->addDependent(all[i]);
    wantOther.push_back(all[i]);
  }
  want = all;
  auto same = [](Probe* key, const std::vector<rt::Object*>& expected, const char* when) {
    SCOPED_TRACE(when);
    rt::OrdCltn* list = key->dependents();
    ASSERT_EQ(list->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list->at(static_cast<int>(i)), expected[i]) << i;
  };
  auto drop = [](std::vector<rt::Object*>& v, rt::Object* o) {
    if (auto it = std::find(v.begin(), v.end(), o); it != v.end()) v.erase(it);
  };
  // Every third leaves, in a scattered order; a second removal finds nothing.
  std::vector<rt::Object*> leaving;
  for (int i = 0; i < 3000; i += 3) leaving.push_back(all[i]);
  uint32_t r = 12345;
  for (size_t i = leaving.size() - 1; i > 0; --i) {
    r = r * 1103515245u + 12345u;
    std::swap(leaving[i], leaving[(r >> 8) % (i + 1)]);
  }
  for (rt::Object* o : leaving) {
    EXPECT_EQ(model->removeDependent(o), o);
    EXPECT_EQ(model->removeDependent(o), nullptr);
    drop(want, o);
  }
  same(model, want, "after the removals");
  same(other, wantOther, "the other list, after the removals");
  // Some come back at the end; one still there is not added twice.
  for (size_t i = 0; i < leaving.size(); i += 5) {
    model->addDependent(leaving[i]);
    want.push_back(leaving[i]);
  }
  model->addDependent(all[1]);
  same(model, want, "after the returns");
  // Released without removeDependent, from the front, the middle and the end of the list.
  for (rt::Object* o : {want.front(), want[want.size() / 2], want.back(), all[7]}) {
    drop(want, o);
    drop(wantOther, o);
    drop(all, o);
    o->free();
  }
  same(model, want, "after the releases");
  same(other, wantOther, "the other list, after the releases");
  for (rt::Object* o : all) o->free();
  EXPECT_EQ(model->dependents()->size(), 0u);
  EXPECT_EQ(other->dependents()->size(), 0u);
  model->free();
  other->free();
}

TEST(Dependents, FreesDuringANotificationWaitUntilTheOutermostOneEnds) {
  Counts n;
  Probe* model = probe("model");
  Probe* killer = probe("killer");
  Probe* victim = probe("victim");
  Probe* witness = probe("witness");
  Probe* inner = probe("inner");
  model->addDependent(killer)->addDependent(victim)->addDependent(witness);
  killer->freeOnUpdate_ = victim;
  victim->addDependent(inner);
  Probe::log.clear();
  model->changed(sel<"replaced">);
  // The victim announced its end to its own dependents and was not notified afterwards...
  EXPECT_EQ(Probe::log, (std::vector<std::string>{"killer:replaced", "inner:free", "witness:replaced"}));
  EXPECT_EQ(n.newTerminations(), 1);
  // ...but its memory was still there when the walk went on, and was given back at its end.
  EXPECT_EQ(witness->destroyedAtUpdate_, n.destroyed);
  EXPECT_EQ(n.newDestructions(), 1);
  EXPECT_EQ(model->dependents()->size(), 2u);  // it also left the model's list
  for (Probe* p : {model, killer, witness, inner}) p->free();
}

TEST(Dependents, NestedNotificationsKeepReleasesDeferred) {
  Counts n;
  Probe* outer = probe("outer");
  Probe* relay = probe("relay");
  Probe* witness = probe("witness");
  Probe* middle = probe("middle");
  Probe* killer = probe("killer");
  Probe* doomed = probe("doomed");
  outer->addDependent(relay)->addDependent(witness);
  relay->relayTo_ = middle;  // relay's update notifies middle's dependents: a nested walk
  middle->addDependent(killer);
  killer->freeOnUpdate_ = doomed;
  Probe::log.clear();
  outer->changed(sel<"increased">);
  EXPECT_EQ(Probe::log, (std::vector<std::string>{"relay:increased", "killer:increased", "witness:increased"}));
  // The nested walk ended before the witness was told; the release still waited for the outer one.
  EXPECT_EQ(witness->destroyedAtUpdate_, n.destroyed);
  EXPECT_EQ(n.newTerminations(), 1);
  EXPECT_EQ(n.newDestructions(), 1);
  for (Probe* p : {outer, relay, witness, middle, killer}) p->free();
}

TEST(Dependents, WillChangeStopsAtTheFirstRefusal) {
  class Refuser : public Probe {
   public:
    bool willChangeWhat(rt::Object* sender, rt::Sel aspect) override {
      ++asked;
      heard = aspect;
      from = sender;
      return answer;
    }
    int asked = 0;
    bool answer = true;
    rt::Sel heard;
    rt::Object* from = nullptr;
  };
  Probe* model = probe("model");
  EXPECT_TRUE(model->willChange()) << "nobody to ask agrees";
  EXPECT_EQ(model->perform(sel<"willChange:">, sel<"replaced">).integer(), 1);
  // A dependent without an opinion of its own agrees.
  Probe* plain = probe("plain");
  model->addDependent(plain);
  EXPECT_EQ(plain->perform(sel<"willChange:what:">, model, sel<"replaced">).integer(), 1);
  EXPECT_TRUE(model->willChange());
  model->removeDependent(plain);
  plain->free();
  auto* first = new Refuser;
  auto* second = new Refuser;
  model->addDependent(first)->addDependent(second);
  EXPECT_TRUE(model->willChange());
  EXPECT_EQ(first->heard, sel<"willChange">) << "the plain form's aspect";
  EXPECT_EQ(first->from, model);
  first->answer = false;
  EXPECT_FALSE(model->willChange(sel<"replaced">));
  EXPECT_EQ(first->asked, 2);
  EXPECT_EQ(second->asked, 1);  // not asked after the refusal
  EXPECT_EQ(rt::detail::notification_depth(), 0);
  for (Probe* p : {model, static_cast<Probe*>(first), static_cast<Probe*>(second)}) p->free();
}

TEST(Dependents, FreeingAnObjectTellsItsDependents) {
  Probe* model = probe("model");
  Probe* view = probe("view");
  model->addDependent(view);
  view->addDependent(model);  // each depends on the other
  Probe::log.clear();
  model->free();
  EXPECT_EQ(Probe::log, (std::vector<std::string>{"view:free"}));
  // The default update:because: took model off view's list.
  EXPECT_EQ(view->dependents()->size(), 0u);
  view->free();
}

TEST(Dependents, AFreedDependentIsNeverReachedAgain) {
  Probe* model = probe("model");
  Probe* view = probe("view");
  model->addDependent(view);
  view->free();  // without removeDependent:
  EXPECT_EQ(model->dependents()->size(), 0u);
  Probe::log.clear();
  model->changed();
  EXPECT_TRUE(Probe::log.empty());
  model->free();
}

TEST(Dependents, EachDependentAndItsPerformForms) {
  // The dependents are collections, so each form's effect shows in their contents.
  Probe* model = probe("model");
  Probe* x = probe("x");
  Probe* y = probe("y");
  Probe* z = probe("z");
  auto* a = rt::make<rt::OrdCltn>();
  auto* b = rt::make<rt::OrdCltn>();
  auto* none = model->perform(sel<"eachDependent">).obj();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(static_cast<rt::OrdCltn*>(none)->size(), 0u);
  none->free();
  EXPECT_EQ(model->perform(sel<"eachDependentPerform:">, sel<"emptyYourself">).obj(), model);
  model->addDependent(a)->addDependent(b);

  auto* each = static_cast<rt::OrdCltn*>(model->perform(sel<"eachDependent">).obj());
  ASSERT_EQ(each->size(), 2u);
  EXPECT_EQ(each->at(0), a);
  EXPECT_EQ(each->at(1), b);
  EXPECT_NE(each, model->dependents()) << "a collection of its own";
  each->free();

  EXPECT_EQ(model->perform(sel<"eachDependentPerform:with:">, sel<"add:">, x).obj(), model);
  model->perform(sel<"eachDependentPerform:with:with:">, "at:insert:", 0, y);  // by name as text
  model->perform(sel<"eachDependentPerform:with:with:with:">, sel<"perform:with:with:">, sel<"at:put:">, 1, z);
  for (rt::OrdCltn* c : {a, b}) {
    ASSERT_EQ(c->size(), 2u);
    EXPECT_EQ(c->at(0), y);
    EXPECT_EQ(c->at(1), z);
  }
  model->perform(sel<"eachDependentPerform:">, sel<"emptyYourself">);
  EXPECT_TRUE(a->isEmpty() && b->isEmpty());

  RtErrors errors;
  model->perform(sel<"eachDependentPerform:">, "noSuchOperation");
  EXPECT_NE(errors.last().find("noSuchOperation"), std::string::npos);

  // The class's two parallel collections: each key's list sits at the key's position.
  const rt::Class* cls = model->isA();
  auto* keys = static_cast<rt::OrdCltn*>(cls->perform(sel<"keyCollection">).obj());
  auto* values = static_cast<rt::OrdCltn*>(cls->perform(sel<"valueCollection">).obj());
  ASSERT_EQ(keys->size(), values->size());
  const int at = keys->offsetOf(model);
  ASSERT_GE(at, 0);
  EXPECT_EQ(values->at(at), model->dependents());
  keys->free();
  values->free();
  for (rt::Object* o : std::initializer_list<rt::Object*>{model, a, b, x, y, z}) o->free();
}

TEST(Owners, AnOwnedObjectIsFreedOnceWhenItsHolderEnds) {
  Counts n;
  {
    rt::Owned<Probe> held(probe("held"));
    rt::Owned<Probe> moved(std::move(held));
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(moved->text_.text(), std::string("held"));
    rt::Owned<Probe> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(n.newTerminations(), 0);
  }
  EXPECT_EQ(n.newTerminations(), 1);

  rt::Owned<Probe> replaced(probe("first"));
  replaced.reset(probe("second"));
  EXPECT_EQ(n.newTerminations(), 2);
  Probe* kept = replaced.release();
  replaced.reset();
  EXPECT_EQ(n.newTerminations(), 2) << "a released object is the caller's";
  kept->free();
  EXPECT_EQ(n.newDestructions(), 3);
}

TEST(Owners, AWatchBecomesNullWhenItsObjectIsFreed) {
  Counts n;
  Probe* target = probe("target");
  target->shared();
  rt::Watch<Probe> watch(target);
  rt::Watch<Probe> copy(watch);
  auto later = std::make_unique<rt::Watch<Probe>>();
  *later = target;
  target->free();
  EXPECT_EQ(watch.get(), target) << "a share remains";
  later.reset();  // a watch that ends first is forgotten
  target->free();
  EXPECT_EQ(watch.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);

  // Pointed elsewhere, a watch no longer follows the old object.
  Probe* a = probe("a");
  Probe* b = probe("b");
  rt::Watch<Probe> w(a);
  w = b;
  a->free();
  EXPECT_EQ(w.get(), b);
  // Freed while a notification runs: null at once, although the memory waits for the end.
  Probe* model = probe("model");
  Probe* dependent = probe("dependent");
  model->addDependent(dependent);
  dependent->freeOnUpdate_ = b;
  model->changed();
  EXPECT_EQ(w.get(), nullptr);
  for (Probe* p : {model, dependent}) p->free();
  EXPECT_EQ(n.newDestructions(), 5);
}

// Letting go of a watched object: the holder's own copy (read from a file) is freed, another
// owner's is left to that owner with the holder no longer listening; the watch ends null.
TEST(Owners, LettingGoFreesTheHoldersOwnCopyAndLeavesAnotherOwnersObject) {
  Counts n;
  Probe* listener = probe("listener");
  int ended = 0;
  for (bool read : {false, true}) {
    SCOPED_TRACE(read ? "the holder's copy" : "another owner's");
    Probe* named = probe("named");
    named->addDependent(listener);
    rt::Watch<Probe> w(named);
    rt::Watch<Probe> other(named);
    bool own = read;
    rt::let_go(w, own, listener);
    EXPECT_EQ(w.get(), nullptr);
    EXPECT_FALSE(own);
    if (read) ++ended;
    EXPECT_EQ(n.newDestructions(), ended);
    EXPECT_EQ(other.get(), read ? nullptr : named);
    if (!read) {
      EXPECT_EQ(named->dependents()->size(), 0u) << "no longer listening";
      named->free();
      EXPECT_EQ(n.newDestructions(), ++ended);
    }
    rt::let_go(w, own, listener);  // nothing named: nothing happens
  }
  listener->free();
  EXPECT_EQ(n.newDestructions(), ended + 1);
}

// Holder fields archive and copy as references; the watching one takes no share, so what it names
// is freed by its owner alone and the watch follows.
TEST(Owners, HolderFieldsAreReferencesAndAWatchingOneTakesNoShare) {
  Counts n;
  auto* keeper = rt::make<Keeper>();
  keeper->kept_.reset(probe("kept"));
  keeper->seen_ = keeper->kept_.get();
  const std::string text = rt::archive_text(keeper);
  rt::ReadResult r = rt::archive_read_bytes(text, "keeper.app");
  ASSERT_EQ(r.error, "");
  auto* back = static_cast<Keeper*>(r.root);
  ASSERT_TRUE(back->is<Keeper>());
  ASSERT_NE(back->kept_.get(), nullptr);
  EXPECT_EQ(back->kept_->text_.text(), std::string("kept"));
  EXPECT_EQ(back->seen_.get(), back->kept_.get());
  EXPECT_EQ(back->kept_->shareCount(), 1u) << "the owning field's share only";
  EXPECT_EQ(rt::archive_text(back), text);
  back->kept_.reset();
  EXPECT_EQ(back->seen_.get(), nullptr);
  EXPECT_EQ(n.newTerminations(), 1);
  back->free();
  keeper->free();  // frees what it keeps
  EXPECT_EQ(n.newDestructions(), 2);

  // A deep copy: the owning reference takes the copy's share, the watch follows the copy.
  Probe* root = probe("root");
  auto* watcher = rt::make<Keeper>();
  root->next_ = probe("target");
  root->other_ = watcher;
  watcher->seen_ = root->next_;
  auto* copy = static_cast<Probe*>(root->deepCopy());
  ASSERT_NE(copy, nullptr);
  auto* watcherCopy = static_cast<Keeper*>(copy->other_);
  ASSERT_NE(copy->next_, root->next_);
  EXPECT_EQ(watcherCopy->seen_.get(), copy->next_);
  EXPECT_EQ(copy->next_->shareCount(), 1u);
  copy->next_->free();
  copy->next_ = nullptr;
  EXPECT_EQ(watcherCopy->seen_.get(), nullptr);
  EXPECT_EQ(watcher->seen_.get(), root->next_) << "the original's watch is its own";
  destroy_graph(copy);
  destroy_graph(root);
  EXPECT_EQ(n.newDestructions(), 2 + 4);
}

}  // namespace shares_dependents_test
