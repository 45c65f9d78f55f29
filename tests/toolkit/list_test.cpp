// The toolkit's ordered list: offsets, duplicate checks, and the announcements of every change.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/rt_errors.h"
#include "toolkit/collections/list.h"

namespace list_test {
namespace {

using rt::Object;
using rt::sel;

// Hears the list's announcements.
class Watcher : public Object {
  TS_OBJECT(Watcher)
 public:
  void updateBecause(Object* sender, rt::Sel aspect) override {
    // The inherited handling runs first; the name is then kept in the order of arrival.
    Object::updateBecause(sender, aspect);
    heard.push_back(aspect.name());
  }
  std::vector<std::string> heard;
};

// A list of another class: never equal to a plain list.
class SubList : public List {
  TS_OBJECT(SubList)
};

// An element that answers delete, which the list prefers to free.
class Deletable : public Object {
  TS_OBJECT(Deletable)
 public:
  // Shared by all instances and never reset, so a test has to compare it with an earlier reading.
  static int deleted;
  // Registered below under the selector "delete", a word C++ reserves. It counts the call and then
  // destroys the object, so the caller must not use the element afterwards.
  void del() {
    ++deleted;
    free();
  }
};
int Deletable::deleted = 0;

TS_CLASS(Watcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());
TS_CLASS(SubList, List, "#SS@Iii", rt::Archivable::inherit, TS_FIELDS());
TS_CLASS(Deletable, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("delete", del));

// The fixture owns the strings and the list only refers to them. A test that lets the list destroy
// a string must report it through freed(), or the destructor frees it again.
struct Fixture {
  List* list = rt::make<List>();
  Watcher* watcher = rt::make<Watcher>();
  std::vector<rt::CharString*> items;
  Fixture(int n = 0) {
    list->addDependent(watcher);
    for (int i = 0; i < n; ++i) list->add(item(std::to_string(i)));
    // Filling the list announces every add; clearing here leaves a test with only the
    // announcements it causes itself.
    watcher->heard.clear();
  }
  // Creates and remembers a string without adding it to the list, so a string the list refuses is
  // still freed at the end.
  rt::CharString* item(const std::string& text) {
    items.push_back(rt::make<rt::CharString>(text.c_str()));
    return items.back();
  }
  std::string texts() const {
    std::string s;
    // The cast is unchecked, so this may be called only while the list holds nothing but strings.
    for (uint32_t i = 0; i < list->size(); ++i) s += static_cast<rt::CharString*>(list->at(i))->str();
    return s;
  }
  // The test freed this element itself.
  void freed(Object* e) { gone.push_back(e); }
  ~Fixture() {
    // The list goes first and stops watching its elements; the strings freed after it then have no
    // list to notify. The watcher outlives the list it listens to.
    list->free();
    // The search compares addresses without touching the objects, so entries already freed do no
    // harm.
    for (auto* i : items)
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) i->free();
    watcher->free();
  }
  std::vector<Object*> gone;
};

TEST(List, ANewListIsEmpty) {
  Fixture f;
  EXPECT_EQ(f.list->size(), 0u);
  EXPECT_EQ(f.list->storageCapacity(), 10u);
  EXPECT_EQ(f.list->firstElement(), nullptr);
  EXPECT_EQ(f.list->lastElement(), nullptr);
  EXPECT_EQ(f.list->find(f.watcher), nullptr);
  // An empty list has no last offset; the answer is the largest unsigned 32-bit value, the same
  // one offsetOf gives for an object it does not find.
  EXPECT_EQ(f.list->lastOffset(), 0xFFFFFFFFu);
  EXPECT_EQ(f.list->offsetOf(f.watcher), 0xFFFFFFFFu);
  EXPECT_EQ(f.list->perform(sel<"offsetOf:">, nullptr).integer(), 0xFFFFFFFF);
}

TEST(List, GrowsByHalfAndTenKeepingTheOrder) {
  Fixture f(10);
  EXPECT_EQ(f.list->storageCapacity(), 10u);
  // A full storage: the last element has no next one, and nothing past the storage is read.
  EXPECT_EQ(f.list->after(f.items[9]), nullptr);
  EXPECT_EQ(f.list->lastOffset(), 9u);
  f.list->add(f.item("a"));
  // The eleventh element finds the storage full, and it grows by half its size plus ten: 10 + 5 +
  // 10 = 25. The 26th element makes it 25 + 12 + 10 = 47.
  EXPECT_EQ(f.list->storageCapacity(), 25u);
  for (int i = 0; i < 15; ++i) f.list->add(f.item("b"));
  EXPECT_EQ(f.list->storageCapacity(), 47u);
  EXPECT_EQ(f.texts(), "0123456789abbbbbbbbbbbbbbb");
  // One announcement for each of the 1 + 15 adds; growing the storage adds none.
  EXPECT_EQ(f.watcher->heard.size(), 16u);
  EXPECT_EQ(f.watcher->heard.front(), "increased");
}

TEST(List, InsertionsCheckOffsetsAndDuplicates) {
  RtErrors errors;
  Fixture f(3);
  f.list->atInsert(3, f.item("x"));  // at the count: appends
  EXPECT_EQ(f.texts(), "012x");
  EXPECT_EQ(f.list->isValidOffset(3), 1);
  // A valid offset names an existing element, so 4 is refused with four elements, although
  // inserting there would append.
  EXPECT_EQ(f.list->isValidOffset(4), 0);
  EXPECT_EQ(f.list->isValidOffset(0xFFFFFFFFu), 0);
  // With four elements the highest place to insert is 4, so 5 leaves a gap and is refused.
  f.list->atInsert(5, f.item("y"));
  EXPECT_EQ(errors.last(), "List(at:insert:) invalid offset 5 (max = 4)");
  f.list->add(nullptr);
  // The message names at:insert: although add was called, because add ends up in the insertion
  // code and shares its checks.
  EXPECT_EQ(errors.last(), "Class : |List|\nMethod: |at:insert:|\nthe object is nil");
  f.list->add(f.items[0]);
  EXPECT_EQ(errors.last(), "Class : |List|\nMethod: |at:insert:|\nobject already in list");
  EXPECT_EQ(f.list->size(), 4u);
  // With the check off the same object may appear twice; searching then answers the first place,
  // 0.
  f.list->setErrorIfDuplicate(0);
  f.list->add(f.items[0]);
  EXPECT_EQ(f.list->size(), 5u);
  EXPECT_EQ(f.list->offsetOf(f.items[0]), 0u);
  EXPECT_EQ(f.list->contains(f.items[0]), 1);
  // The three refusals are the bad offset, the nil and the duplicate; the permitted duplicate
  // reports nothing.
  EXPECT_EQ(errors.count(), 3u);
}

TEST(List, AtPutReplacesAndMovesTheDependency) {
  RtErrors errors;
  Fixture f(3);
  rt::CharString* fresh = f.item("n");
  // The old element is returned, not destroyed.
  EXPECT_EQ(f.list->atPut(1, fresh), f.items[1]);
  EXPECT_EQ(f.watcher->heard, (std::vector<std::string>{"replaced"}));
  // A list registers itself as a dependent of its elements to hear when one is freed. Replacing
  // must move that registration, or the old string would still notify a list that no longer holds
  // it.
  EXPECT_EQ(f.items[1]->dependents()->size(), 0u);
  EXPECT_TRUE(fresh->dependents()->contains(f.list));
  // Refusals in their order: nil, offset, an element already there (even at that offset).
  struct Case {
    uint32_t offset;
    Object* e;
    const char* message;
  };
  // The first row breaks two rules at once and shows that nil is reported before the offset. In
  // the last row the element already sits at the very offset it is put to.
  const Case cases[] = {{9, nullptr, "Class : |List|\nMethod: |at:put:|\nthe object is nil"},
                        {9, f.items[1], "List(at:put:) invalid offset 9 (max = 3)"},
                        {1, fresh, "Class : |List|\nMethod: |at:put:|\nobject already in list"}};
  for (const Case& k : cases) {
    EXPECT_EQ(f.list->atPut(k.offset, k.e), nullptr);
    EXPECT_EQ(errors.last(), k.message);
  }
  EXPECT_EQ(f.texts(), "0n2");
}

TEST(List, MoveToAnnouncesOnlyARealMove) {
  Fixture f(4);
  // The element is already at offset 2, so nothing changes and nothing is announced.
  f.list->moveTo(f.items[2], 2);
  EXPECT_TRUE(f.watcher->heard.empty());
  // The offset is the place the element has afterwards: moving "0" to 3 lets the others close up,
  // and it ends last.
  f.list->moveTo(f.items[0], 3);
  EXPECT_EQ(f.texts(), "1230");
  EXPECT_EQ(f.watcher->heard, (std::vector<std::string>{"reordered"}));
  f.list->moveTo(f.items[0], 0);
  EXPECT_EQ(f.texts(), "0123");
  RtErrors errors;
  f.list->moveTo(f.watcher, 1);
  EXPECT_EQ(errors.last(), "Class : |List|\nMethod: |move:to:|\nthe object is not in the list");
}

TEST(List, RemovalsAnnounceDecreasedOnce) {
  Fixture f(5);
  // An object that is not in the list gives null without an announcement.
  EXPECT_EQ(f.list->remove(f.watcher), nullptr);
  EXPECT_TRUE(f.watcher->heard.empty());
  EXPECT_EQ(f.list->remove(f.items[4]), f.items[4]);
  EXPECT_EQ(f.list->removeAt(0), f.items[0]);
  EXPECT_EQ(f.watcher->heard, (std::vector<std::string>{"decreased", "decreased"}));
  EXPECT_EQ(f.items[0]->dependents()->size(), 0u);  // a removed element loses the list
  f.watcher->heard.clear();
  // Unlike remove, this destroys the element. The list also watches that element, yet only one
  // "decreased" is heard for each one freed.
  f.list->free(f.items[1]);
  f.list->freeAt(0);
  f.freed(f.items[1]);
  // Offset 0 held items[2] by then, because items[0] and items[1] were already gone.
  f.freed(f.items[2]);
  EXPECT_EQ(f.watcher->heard, (std::vector<std::string>{"decreased", "decreased"}));
  EXPECT_EQ(f.texts(), "3");
}

TEST(List, EmptyingAndFreeingTheContents) {
  Fixture f;
  f.list->emptyYourself();
  f.list->freeContents();
  EXPECT_TRUE(f.watcher->heard.empty());  // nothing to announce
  Fixture g(3);
  rt::CharString* kept = g.items[1];
  g.list->emptyYourself();
  EXPECT_EQ(g.list->size(), 0u);
  // Three elements leave, but emptying announces the change once.
  EXPECT_EQ(g.watcher->heard, (std::vector<std::string>{"decreased"}));
  EXPECT_EQ(kept->dependents()->size(), 0u);  // still there, no longer watched
  // freeContents destroys, preferring delete where an element answers it.
  auto* d = rt::make<Deletable>();
  g.list->add(d);
  g.list->add(g.item("z"));
  // Marked beforehand, since freeContents destroys this string and the fixture's destructor must
  // skip it.
  g.freed(g.items.back());
  int before = Deletable::deleted;
  g.list->freeContents();
  EXPECT_EQ(Deletable::deleted, before + 1);
  EXPECT_EQ(g.list->size(), 0u);
}

TEST(List, AFreedElementLeavesTheList) {
  Fixture f(3);
  // Freed directly, not through the list: the list hears of it as a dependent and drops the
  // element by itself.
  f.items[1]->free();
  f.freed(f.items[1]);
  EXPECT_EQ(f.list->size(), 2u);
  EXPECT_EQ(f.texts(), "02");
  EXPECT_EQ(f.watcher->heard, (std::vector<std::string>{"decreased"}));
}

TEST(List, NeighboursSearchesAndEquality) {
  Fixture f(3);
  EXPECT_EQ(f.list->before(f.items[1]), f.items[0]);
  EXPECT_EQ(f.list->after(f.items[1]), f.items[2]);
  EXPECT_EQ(f.list->before(f.items[0]), nullptr);
  EXPECT_EQ(f.list->after(f.items[2]), nullptr);
  EXPECT_EQ(f.list->after(nullptr), nullptr);
  rt::CharString* probe = f.item("1");
  // findMatching compares contents and so finds another string with the same text; find accepts
  // only the identical object.
  EXPECT_EQ(f.list->findMatching(probe), f.items[1]);
  EXPECT_EQ(f.list->find(probe), nullptr);

  List* same = rt::make<List>();
  auto* sub = rt::make<SubList>();
  for (int i = 0; i < 3; ++i) {
    same->add(f.item(std::to_string(i)));
    // The same new string goes into both lists, so they differ in class alone.
    sub->add(f.items.back());
  }
  // The elements are different objects with equal texts, so equality goes by contents, not
  // addresses.
  EXPECT_TRUE(f.list->isEqual(same));
  EXPECT_FALSE(f.list->isEqual(sub));  // a subclass does not qualify
  EXPECT_FALSE(f.list->isEqual(nullptr));
  same->removeAt(2);
  EXPECT_FALSE(f.list->isEqual(same));
  same->free();
  sub->free();
}

TEST(List, ElementsPerformNamesAnOperationOfTheSystem) {
  RtErrors errors;
  Fixture f(2);
  // Each element changes in place, which is why the second call appends to "0!" and not to "0".
  f.list->elementsPerform(sel<"concatSTR:">, "!");
  EXPECT_EQ(f.texts(), "0!1!");
  f.list->perform(sel<"elementsPerform:with:">, "concatSTR:", "?");
  EXPECT_EQ(f.texts(), "0!?1!?");
  // A name no class implements is reported as an error of the list itself, before any element is
  // asked.
  f.list->elementsPerform(rt::intern("noSuchOperationAnywhere"));
  EXPECT_EQ(errors.last(), "Class : |List|\nMethod: |elementsPerform:|\nInvalid selector 'noSuchOperationAnywhere'");
  EXPECT_EQ(f.list->perform(sel<"increased">).isNil(), true);
}

TEST(List, FreeingTheListReleasesItsStorageNotItsElements) {
  auto* list = rt::make<List>();
  auto* e = rt::make<rt::CharString>("e");
  list->add(e);
  list->free();
  EXPECT_EQ(e->dependents()->size(), 0u);
  e->free();
}

TEST(List, CopiesWatchTheirElements) {
  Fixture f(2);
  // A plain copy holds the same elements and registers itself with them; a deep copy holds new
  // ones of its own.
  auto* copy = static_cast<List*>(f.list->copy());
  EXPECT_EQ(copy->size(), 2u);
  EXPECT_EQ(copy->at(1), f.items[1]);
  auto* deep = static_cast<List*>(f.list->deepCopy());
  ASSERT_EQ(deep->size(), 2u);
  EXPECT_NE(deep->at(0), f.items[0]);
  deep->at(0)->free();  // a copied element freed leaves the copied list
  EXPECT_EQ(deep->size(), 1u);
  // The deep copy's elements belong to nobody else, so they must be destroyed before their list.
  // The plain copy is freed without its contents, which the fixture still owns.
  deep->freeContents();
  deep->free();
  copy->free();
  // The plain copy withdrew its registration when it was freed.
  EXPECT_EQ(f.items[0]->dependents()->size(), 1u);  // only the original list is left watching
}

TEST(List, AReadListWatchesItsElementsAgain) {
  auto* list = rt::make<List>();
  for (const char* t : {"a", "b"}) list->add(rt::make<rt::CharString>(t));
  std::string text = rt::archive_text(list);
  EXPECT_EQ(text.substr(0, 40), "#AsciiFiler i3 \n0 #List @2 i2 i0 i0 \n10 ");
  // The written list and its strings are destroyed before reading, so what is read back cannot
  // lean on them.
  list->freeContents();
  list->free();
  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* back = static_cast<List*>(r.root);
  ASSERT_EQ(back->size(), 2u);
  // The element leaves the list only if reading has registered the list with it again.
  back->at(0)->free();
  EXPECT_EQ(back->size(), 1u);
  back->freeContents();
  back->free();
}

}  // namespace
}  // namespace list_test
