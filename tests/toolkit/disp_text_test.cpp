// Displayable texts: defaults, sizing to text and font, change notices, colours as private copies,
// and drawing clipped to the text's rectangle.
#include "toolkit/disp_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/runtime/class_def.h"
#include "toolkit/disp_medium.h"
#include "toolkit/font.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/rect_list.h"

namespace {

class Listener : public rt::Object {
  TS_OBJECT(Listener)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  std::vector<std::string> heard;
};
TS_CLASS(Listener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// Records the text writes that reach it and the rectangles of their clip lists.
class TextMedium : public DispMedium {
  TS_OBJECT(TextMedium)
 public:
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object*, int32_t fg, int32_t bg, int32_t,
                                                                  Quad* clip) override {
    std::string r = std::string(text, size_t(length)) + " " + std::to_string(pt_x(at)) + "," +
                    std::to_string(pt_y(at)) + " " + std::to_string(fg) + "/" + std::to_string(bg);
    for (Quad* q = clip; q; q = q->next())
      r += " [" + std::to_string(q->left()) + "," + std::to_string(q->top()) + " " + std::to_string(q->width()) +
           "x" + std::to_string(q->height()) + "]";
    writes.push_back(r);
    return this;
  }
  std::vector<std::string> writes;
};
TS_CLASS(TextMedium, DispMedium, "#SSiii", rt::Archivable::no, TS_FIELDS());

using DispTextTest = gptest::GpWindowFixture;

TEST_F(DispTextTest, SizesItselfToTextAndFontAndAnnouncesChanges) {
  DispText* t = DispText::create();
  EXPECT_STREQ(t->str(), "");
  EXPECT_EQ(t->font(), Font::defaultFont());
  auto* l = rt::make<Listener>();
  t->addDependent(l);
  t->assignSTR("");  // the same text: nothing
  EXPECT_TRUE(l->heard.empty());
  t->assignSTR("abc");
  Font* f = Font::defaultFont();
  EXPECT_EQ(t->extent(), pt_make(f->widthOf("abc"), f->height()));
  Font* big = Font::standard(6);
  t->font(big);
  EXPECT_EQ(t->extent(), pt_make(big->widthOf("abc"), big->height()));
  t->concatSTR("de");
  EXPECT_STREQ(t->str(), "abcde");
  EXPECT_EQ(t->length(), 5u);
  EXPECT_EQ(l->heard, (std::vector<std::string>{"assignSTR:", "font:", "assignSTR:"}));
  t->removeDependent(l);
  l->free();
  t->free();
}

TEST_F(DispTextTest, ColoursAreOwnCopiesChangedOnlyWhenDifferent) {
  SolidColor* red = SolidColor::withColorIndex(2);
  DispText* t = DispText::str("x");
  auto* l = rt::make<Listener>();
  t->addDependent(l);
  t->color(red);
  EXPECT_NE(t->color(), red);
  EXPECT_EQ(t->colorIndex(), 2);
  SolidColor* kept = t->color();
  SolidColor* same = SolidColor::withColorIndex(2);
  t->color(same);
  EXPECT_EQ(t->color(), kept);
  EXPECT_EQ(l->heard, (std::vector<std::string>{"color:"}));
  red->free();  // the text's copy is its own
  EXPECT_EQ(t->colorIndex(), 2);
  t->removeDependent(l);
  for (rt::Object* o : std::initializer_list<rt::Object*>{same, l, t}) o->free();
}

TEST_F(DispTextTest, DrawsClippedToItsRectangleInItsColours) {
  auto* m = rt::make<TextMedium>();
  m->originExtent(0, pt_make(200, 100));
  SolidColor* fg = SolidColor::withColorIndex(4);
  fg->inverseColorIndex(7);
  DispText* t = DispText::str("hi");
  t->color(fg);
  t->backgroundColor(fg);
  RectList* clip = RectList::node(pt_make(0, 0), pt_make(15, 100));
  t->displayAtSizeRuleClipByOn(pt_make(10, 20), pt_make(30, 12), 3, clip, m);
  t->highlight();
  t->displayAtSizeRuleClipByOn(pt_make(10, 20), pt_make(30, 12), 3, clip, m);
  t->displayAtSizeRuleClipByOn(pt_make(100, 20), pt_make(30, 12), 3, clip, m);  // outside the clip
  EXPECT_EQ(m->writes, (std::vector<std::string>{"hi 10,20 4/4 [10,20 5x12]", "hi 10,20 7/7 [10,20 5x12]"}));
  clip->freeAll();
  for (rt::Object* o : std::initializer_list<rt::Object*>{fg, t, m}) o->free();
}

}  // namespace
