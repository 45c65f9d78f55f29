// The run time's collections and texts.
#include <gtest/gtest.h>

#include <random>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/flat_map.h"
#include "runtime/class.h"
#include "runtime/id_array.h"
#include "runtime/int_array.h"
#include "runtime/int_ord_cltn.h"
#include "runtime/ord_cltn.h"
#include "runtime/str.h"
#include "support/rt_errors.h"
#include "test_classes.h"

namespace collections_test {

using rt::sel;
using rt::Value;

namespace {
std::string kinds(rt::OrdCltn* c) {
  std::string s;
  for (uint32_t i = 0; i < c->size(); ++i) s += std::to_string(static_cast<Shape*>(c->at(static_cast<int>(i)))->kind());
  return s;
}
Shape* shape(int k) {
  auto* s = rt::make<Square>();
  s->kind(k);
  return s;
}
}  // namespace

TEST(OrdCltn, InsertsRemovesAndFindsByIdentity) {
  auto* c = rt::make<rt::OrdCltn>();
  Shape* s[6];
  for (int i = 0; i < 6; ++i) s[i] = shape(i);
  c->add(s[1])->addLast(s[3])->addFirst(s[0]);
  c->atInsert(2, s[2]);
  c->insertAfter(s[4], s[3]);
  EXPECT_EQ(kinds(c), "01234");
  EXPECT_EQ(c->atPut(4, s[5]), s[4]);
  EXPECT_EQ(kinds(c), "01235");
  EXPECT_EQ(c->offsetOf(s[2]), 2);
  EXPECT_EQ(c->offsetOf(s[4]), -1);
  EXPECT_TRUE(c->contains(s[5]));
  EXPECT_EQ(c->remove(s[1]), s[1]);
  EXPECT_EQ(c->remove(s[1]), nullptr);
  EXPECT_EQ(kinds(c), "0235");
  EXPECT_EQ(c->firstElement(), s[0]);
  EXPECT_EQ(c->lastElement(), s[5]);
  auto* d = rt::make<rt::OrdCltn>();
  d->addContentsOf(c)->addContentsOf(d);  // its own contents, once
  EXPECT_EQ(kinds(d), "02350235");
  // By name, with the position and element as values.
  EXPECT_EQ(c->perform(sel<"size">).integer(), 4);
  EXPECT_EQ(c->perform(sel<"at:">, 1).obj(), s[2]);
  c->perform(sel<"elementsPerform:with:">, sel<"kind:">, 9);
  EXPECT_EQ(kinds(c), "9999");
  d->free();  // the collection, not its elements
  c->freeContents();
  EXPECT_EQ(c->size(), 0u);
  s[1]->free();
  s[4]->free();
  c->free();
}

TEST(OrdCltn, GrowsKeepingOrderAndCopiesIntoANewCollection) {
  auto* c = rt::make<rt::OrdCltn>();
  std::vector<Shape*> all;
  for (int i = 0; i < 40; ++i) {
    all.push_back(shape(i % 10));
    c->add(all.back());
  }
  EXPECT_GE(c->capacity(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(c->at(i), all[static_cast<size_t>(i)]);
  auto* copy = static_cast<rt::OrdCltn*>(c->copy());
  c->removeFirst();
  EXPECT_EQ(copy->size(), 40u);
  EXPECT_EQ(copy->at(0), all[0]);
  copy->free();
  c->freeContents();
  all[0]->free();
  c->free();
}

TEST(OrdCltn, BadPositionsAreReported) {
  RtErrors errors;
  auto* c = rt::make<rt::OrdCltn>();
  EXPECT_EQ(c->at(0), nullptr);
  EXPECT_EQ(errors.last(), "Class : |OrdCltn|\nMethod: |at:|\nindex 0 out of range (size 0)");
  c->atInsert(2, c);
  EXPECT_EQ(errors.last(), "Class : |OrdCltn|\nMethod: |at:insert:|\nindex 2 out of range (size 0)");
  EXPECT_EQ(c->size(), 0u);
  c->free();
}

TEST(IntOrdCltn, KeepsIntegersInOrder) {
  auto* c = rt::make<rt::IntOrdCltn>();
  for (int32_t v : {5, -7, 9, 11}) c->addInt(v);
  EXPECT_EQ(c->intAt(1), -7);
  EXPECT_EQ(c->atReplaceIntWith(1, 8), -7);
  EXPECT_EQ(c->removeIntAt(0), 5);
  EXPECT_EQ(c->size(), 3u);
  EXPECT_EQ(c->intAt(0), 8);
  EXPECT_EQ(c->perform(sel<"intAt:">, 2).integer(), 11);
  c->free();
}

TEST(IdArray, SlotsStartNilAndGrowKeepingTheElements) {
  Value v = rt::IdArray::staticClass()->perform(sel<"new:">, 3);
  auto* a = v.as<rt::IdArray>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->capacity(), 3u);
  EXPECT_STREQ(a->describe(), "@");
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a->elements()[i], nullptr);
  a->atPut(2, a);
  a->capacity(8);
  EXPECT_EQ(a->capacity(), 8u);
  EXPECT_EQ(a->at(2), a);
  EXPECT_EQ(a->at(7), nullptr);
  auto* ints = rt::make<rt::IntArray>(2);
  EXPECT_STREQ(ints->describe(), "i");
  ints->intAtPut(1, 42);
  auto* copy = static_cast<rt::IntArray*>(ints->copy());  // a copy owns its own elements
  ints->intAtPut(1, 0);
  EXPECT_EQ(copy->intAt(1), 42);
  for (rt::Object* o : {static_cast<rt::Object*>(a), static_cast<rt::Object*>(ints), static_cast<rt::Object*>(copy)})
    o->free();
}

// A slot at or past the capacity is reported, reads nil and stores nothing.
TEST(IdArray, SlotsPastTheCapacityAreReported) {
  RtErrors errors;
  auto* a = rt::make<rt::IdArray>(2);
  EXPECT_EQ(a->at(2), nullptr);
  EXPECT_EQ(errors.last(), "Class : |IdArray|\nMethod: |at:|\nindex 2 out of range (capacity 2)");
  EXPECT_EQ(a->atPut(5, a), nullptr);
  EXPECT_EQ(errors.last(), "Class : |IdArray|\nMethod: |at:put:|\nindex 5 out of range (capacity 2)");
  EXPECT_EQ(a->capacity(), 2u);
  EXPECT_EQ(a->at(1), nullptr);
  a->free();
}

TEST(CharString, TextOperations) {
  Value v = rt::CharString::staticClass()->perform(sel<"str:">, "Comment");
  auto* s = v.as<rt::CharString>();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->str(), "Comment");
  EXPECT_EQ(s->length(), 7u);
  s->concatSTR(" line");
  EXPECT_STREQ(s->perform(sel<"str">).str(), "Comment line");
  EXPECT_EQ(s->compareSTR("Comment line"), 0);
  EXPECT_NE(s->compareSTR("comment line"), 0);
  EXPECT_EQ(s->charAt(0), 'C');
  EXPECT_EQ(s->charAtPut(0, 'c'), 'C');
  EXPECT_STREQ(s->str(), "comment line");
  s->assignSTR("");
  EXPECT_EQ(s->length(), 0u);
  EXPECT_TRUE(s->sharable());
  auto* f = rt::CharString::sprintf("%s_%03d", "P", 7);
  EXPECT_STREQ(f->str(), "P_007");
  auto* g = rt::make<rt::CharString>("P_007");
  EXPECT_TRUE(f->isEqual(g));
  EXPECT_FALSE(f->isEqual(s));
  RtErrors errors;
  EXPECT_EQ(g->charAt(9), 0);
  EXPECT_EQ(errors.last(), "Class : |CharString|\nMethod: |charAt:|\nindex 9 out of range (length 5)");
  for (rt::CharString* o : {s, f, g}) o->free();
}

// A text field holds short texts in itself and longer ones apart: every way of changing one, across
// that boundary and back, gives the bytes std::string gives, zeros inside included.
TEST(Str, TextsOfEveryLengthAcrossTheInlineBoundaryMatchStdString) {
  const std::string alphabet("abcdefghijklmnopqrstuvwxyz0123456789", 36);
  auto expect_same = [](const rt::Str& s, const std::string& want, const std::string& what) {
    ASSERT_FALSE(s.isNull()) << what;
    EXPECT_EQ(s.size(), want.size()) << what;
    EXPECT_EQ(std::string(s.view()), want) << what;
    EXPECT_EQ(s.c_str()[s.size()], 0) << what << ": a zero after the bytes";
  };
  for (size_t n = 0; n <= 32; ++n) {
    const std::string text = alphabet.substr(0, n);
    const std::string what = "length " + std::to_string(n);
    rt::Str s(text);
    expect_same(s, text, what);
    rt::Str copy(s);
    expect_same(copy, text, what + " copied");
    EXPECT_NE(copy.c_str(), s.c_str()) << what << ": a copy has its own bytes";
    rt::Str moved(std::move(copy));
    expect_same(moved, text, what + " moved");
    EXPECT_TRUE(copy.isNull()) << what;
    for (size_t k : {size_t(1), size_t(7), size_t(15)}) {
      rt::Str grown(text);
      const std::string more = alphabet.substr(n % 5, k);
      grown.append(more);
      expect_same(grown, text + more, what + " + " + std::to_string(k));
      grown.assign(std::string_view(text).substr(0, n / 2));
      expect_same(grown, text.substr(0, n / 2), what + " shortened");
    }
    rt::Str self(text);
    self.append(self.view());  // a part of itself
    expect_same(self, text + text, what + " doubled");
    self.assign(self.view().substr(n ? 1 : 0));
    expect_same(self, (text + text).substr(n ? 1 : 0), what + " from its own bytes");
  }
  const std::string zeros("ab\0cd\0", 6);
  rt::Str z(std::string_view(zeros.data(), zeros.size()));
  EXPECT_EQ(z.size(), 6u);
  EXPECT_STREQ(z.c_str(), "ab") << "C callers stop at the first zero";
  z.append(std::string_view(zeros.data(), zeros.size()));
  z.append(std::string_view(zeros.data(), zeros.size()));
  EXPECT_EQ(std::string(z.view()), zeros + zeros + zeros);
  rt::Str empty("");
  EXPECT_FALSE(empty.isNull());
  EXPECT_STREQ(empty.c_str(), "");
  rt::Str none;
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(none.c_str(), nullptr);
  EXPECT_STREQ(none.text(), "");
  none.append("x");
  EXPECT_STREQ(none.c_str(), "x") << "appending to no text makes one";
  none.assign(static_cast<const char*>(nullptr));
  EXPECT_TRUE(none.isNull());
}

// A wide text (the 0xFFFE mark, then UTF-16 with zero bytes inside) handed over as a C text is
// taken up to its zero unit, at every length across the inline boundary, and stays followed by a
// whole zero unit; its text object counts its characters.
TEST(Str, AWideTextGivenAsACTextIsTakenWholeAndEndsWithAZeroUnit) {
  for (size_t chars = 0; chars <= 12; ++chars) {
    std::u16string w(1, char16_t(0xFFFE));
    for (size_t i = 0; i < chars; ++i) w.push_back(char16_t(u'A' + i));
    const std::string bytes(reinterpret_cast<const char*>(w.data()), 2 * w.size());
    w.push_back(0);
    const char* given = reinterpret_cast<const char*>(w.data());
    const std::string what = std::to_string(chars) + " characters";
    rt::Str s(given);
    EXPECT_EQ(std::string(s.view()), bytes) << what;
    EXPECT_EQ(s.c_str()[s.size()] | s.c_str()[s.size() + 1], 0) << what << ": a zero unit after it";
    rt::Str grown("x");
    grown.assign(given);
    EXPECT_EQ(std::string(grown.view()), bytes) << what << " assigned";
    rt::Str copy(s);
    EXPECT_EQ(copy.c_str()[copy.size()] | copy.c_str()[copy.size() + 1], 0) << what << " copied";
    auto* t = rt::make<rt::CharString>(given);
    EXPECT_EQ(t->length(), chars) << what;
    EXPECT_EQ(std::string(t->str(), bytes.size()), bytes) << what;
    t->free();
  }
}

// Text from outside (a settings line, a file's field) may begin with the two bytes of the wide
// mark and hold only its one zero byte: it is kept byte for byte as far as its first zero unit or
// its end, and nothing reads past it (the sanitizer build checks the reads). A held text of odd
// length that looks wide can be measured again without running past its block.
TEST(Str, ATextFromOutsideThatOnlyLooksWideIsNeverReadPastItsBytes) {
  const struct {
    const char* name;
    std::string bytes;
    size_t kept;
  } rows[] = {
      {"even, no zero unit", std::string("\xFE\xFF" "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWX"), 62},
      {"odd, no zero unit", std::string("\xFE\xFF" "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVW"), 61},
      {"odd, short enough to be held in the field", std::string("\xFE\xFF" "abcdefghijk"), 13},
      {"the other order", std::string("\xFF\xFE" "0123456789012345678901234"), 27},
      {"a zero unit inside", std::string("\xFE\xFF" "ab\0\0cd", 8), 4},
      {"a lone zero byte inside", std::string("\xFE\xFF" "a\0b\0cdefghijklmnopqrst", 24), 24},
      {"narrow", std::string("plain text of a settings line, long enough for the heap"), 55},
      {"narrow with a zero", std::string("ab\0cd", 5), 2},
  };
  for (const auto& r : rows) {
    // A block of exactly the text's bytes, so a read past them is a read past the block.
    std::unique_ptr<char[]> exact(new char[r.bytes.size()]);
    std::memcpy(exact.get(), r.bytes.data(), r.bytes.size());
    rt::Str s;
    s.assignCText(std::string_view(exact.get(), r.bytes.size()));
    EXPECT_EQ(std::string(s.view()), r.bytes.substr(0, r.kept)) << r.name;
    auto* t = rt::make<rt::CharString>(r.bytes);
    EXPECT_EQ(std::string(t->str(), r.kept), r.bytes.substr(0, r.kept)) << r.name;
    // Measured again as a C text, as every caller of str() does.
    rt::Str again(s.c_str());
    EXPECT_LE(again.size(), s.size() + 1) << r.name;
    t->assignSTR(t->str());
    t->free();
  }
}

// The run time's address table, driven by a long random run of additions, look-ups and removals
// (removals move entries back within their runs, the case a table without tombstones gets wrong),
// answers as std::unordered_map does.
TEST(FlatMap, ARandomRunAnswersAsStdUnorderedMap) {
  std::vector<int> pool(600);
  auto key = [&](size_t a, size_t b) { return std::pair<const int*, const int*>(&pool[a], &pool[b]); };
  rt::detail::FlatMap<std::pair<const int*, const int*>, uint64_t, rt::detail::AddressPairKey<const int>> flat;
  struct Hash {
    size_t operator()(const std::pair<const int*, const int*>& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
  };
  std::unordered_map<std::pair<const int*, const int*>, uint64_t, Hash> ref;
  std::mt19937 rng(7);
  for (uint64_t step = 0; step < 60000; ++step) {
    // Few distinct keys early on and many later, so the table both grows and empties.
    const size_t span = step < 30000 ? 40 : pool.size();
    const auto k = key(rng() % span, rng() % 3);
    switch (rng() % 4) {
      case 0:
      case 1:
        flat[k] = step;
        ref[k] = step;
        break;
      case 2:
        EXPECT_EQ(flat.erase(k), ref.erase(k) == 1) << step;
        break;
      default: {
        const uint64_t* got = flat.find(k);
        auto it = ref.find(k);
        ASSERT_EQ(got != nullptr, it != ref.end()) << step;
        if (got) { EXPECT_EQ(*got, it->second) << step; }
        EXPECT_EQ(flat.take(k), it == ref.end() ? 0u : it->second) << step;
        ref.erase(k);
      }
    }
    ASSERT_EQ(flat.size(), ref.size()) << step;
  }
  size_t seen = 0;
  flat.forEach([&](const std::pair<const int*, const int*>& k, uint64_t v) {
    ++seen;
    auto it = ref.find(k);
    ASSERT_NE(it, ref.end());
    EXPECT_EQ(v, it->second);
  });
  EXPECT_EQ(seen, ref.size());
}

}  // namespace collections_test
