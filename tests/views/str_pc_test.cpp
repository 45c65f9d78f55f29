// The text parameter cell: its capacity, the first text as the revert value, the text form of
// settings files and scripts, and copies that are cells of their own.
#include "views/params/str_pc.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/class.h"

namespace {

TEST(StrPC, TextsWithinTheCapacityAreTakenAndTheFirstIsTheRevertValue) {
  StrPC* c = StrPC::newCapacity(nullptr, 5);
  EXPECT_EQ(c->maxLen(), 5);
  EXPECT_EQ(c->defaultWidth(), 80);
  EXPECT_FALSE(c->dataValid());
  EXPECT_EQ(c->valueDescr(), nullptr) << "no text before one is set";
  ASSERT_NE(c->string("first"), nullptr);
  EXPECT_TRUE(c->dataValid());
  EXPECT_EQ(c->string("toolong"), nullptr);
  EXPECT_STREQ(c->string(), "first");
  c->string("2nd");
  c->revert();
  EXPECT_STREQ(c->string(), "first");
  // The settings form: quoted out, quotes taken off on the way in, too long refused.
  rt::CharString* shown = c->valueDescr();
  EXPECT_STREQ(shown->str(), "\"first\"");
  shown->free();
  EXPECT_EQ(c->valueDescr("\"abc\""), nullptr);
  EXPECT_STREQ(c->string(), "abc");
  rt::CharString* refused = c->valueDescr("abcdef");
  ASSERT_NE(refused, nullptr);
  EXPECT_STREQ(refused->str(), " Text too long. ");
  refused->free();
  EXPECT_STREQ(c->string(), "abc");
  c->free();
}

TEST(StrPC, ACopyIsACellOfItsOwn) {
  auto* c = static_cast<StrPC*>(StrPC::staticClass()->perform(rt::sel<"new:">, 80).obj());
  ASSERT_NE(c, nullptr);
  c->labelSTR("Text");
  c->string("<Enter text here>");
  c->defaultWidth(20);
  auto* d = static_cast<StrPC*>(c->copy());
  d->string("changed");
  EXPECT_STREQ(c->string(), "<Enter text here>");
  EXPECT_STREQ(d->string(), "changed");
  EXPECT_EQ(d->maxLen(), 80);
  EXPECT_EQ(d->defaultWidth(), 20);
  EXPECT_STREQ(d->labelSTR(), "Text");
  d->free();
  c->free();
}

}  // namespace
