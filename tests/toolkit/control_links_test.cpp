// What a control names without owning it (the client of a scroll bar or a scroller, the menu entry
// of a menu row, the client of an image button) after the control is read from a file or
// deep-copied with it: the named object has its owner's share alone, so that its owner's free()
// ends it, and the control then forgets it instead of keeping its address; the control too has
// its owner's share alone, and its one free ends it with the parts it stands on.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/archive/ascii_filer.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_item.h"
#include "toolkit/controls/scroll_bar2.h"
#include "toolkit/controls/scroll_bar3.h"
#include "toolkit/controls/scroller.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/opaque_layer.h"
#include "toolkit/layers/border_layer.h"

namespace control_links_test {
namespace {

class ControlLinks : public layertest::LayerFixture {};

struct Case {
  const char* name;
  // Makes the named object and the control that names it.
  std::function<std::pair<rt::Object*, rt::Object*>()> make;
  // The control's link to the named object.
  std::function<rt::Object*(rt::Object*)> link;
  // Something the control does with its link (a use after the object went is a fault).
  std::function<void(rt::Object*)> use;
  bool copies = true;  // the classes can be deep-copied
  bool hears = true;   // the control is the object's dependent
};

BorderLayer* client_layer() {
  auto* c = rt::make<BorderLayer>();
  c->initialize();
  c->originExtent(pt_make(10, 10), pt_make(80, 60));
  return c;
}

// What a scroller scrolls: an opaque layer.
OpaqueLayer* scrolled_layer() {
  auto* c = rt::make<OpaqueLayer>();
  c->initialize();
  c->originExtent(pt_make(10, 10), pt_make(80, 60));
  return c;
}

// A list standing for the owners of the named object and of the control, holding the object
// first; read from its text or deep-copied.
rt::OrdCltn* copy_of(rt::Object* named, rt::Object* control, bool fromFile) {
  auto* owner = rt::make<rt::OrdCltn>();
  owner->add(named);
  owner->add(control);
  rt::Object* copy = nullptr;
  if (fromFile) {
    rt::ReadResult r = rt::archive_read_bytes(rt::archive_text(owner), "controls.app");
    EXPECT_EQ(r.error, "");
    copy = r.root;
  } else {
    copy = owner->deepCopy();
  }
  owner->free();
  return copy && copy->is<rt::OrdCltn>() ? static_cast<rt::OrdCltn*>(copy) : nullptr;
}

TEST_F(ControlLinks, AControlReadOrCopiedLeavesWhatItNamesToItsOwnerAndForgetsItWhenItGoes) {
  const Case cases[] = {
      {"page-marker scroll bar's client",
       [] {
         BorderLayer* c = client_layer();
         return std::pair<rt::Object*, rt::Object*>(c, ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c));
       },
       [](rt::Object* o) -> rt::Object* { return static_cast<ScrollBar2*>(o)->client(); },
       [](rt::Object* o) { (void)static_cast<ScrollBar2*>(o)->defaultExtent(); }},
      {"arrow-and-page scroll bar's client",
       [] {
         BorderLayer* c = client_layer();
         return std::pair<rt::Object*, rt::Object*>(c, ScrollBar3::horizontalInterfaceFor(ScrollBar3::staticClass(), c));
       },
       [](rt::Object* o) -> rt::Object* { return static_cast<ScrollBar3*>(o)->client(); },
       [](rt::Object* o) { (void)static_cast<ScrollBar3*>(o)->defaultExtent(); }},
      {"layer scroller's client",
       [] {
         OpaqueLayer* c = scrolled_layer();
         return std::pair<rt::Object*, rt::Object*>(c, Scroller::newVerticalFor(LayerScroller::staticClass(), c));
       },
       [](rt::Object* o) -> rt::Object* { return static_cast<Scroller*>(o)->getClient(); },
       [](rt::Object* o) { static_cast<Scroller*>(o)->endScroll(); }},
      {"menu row's entry",
       [] {
         Menu* m = Menu::str(Menu::staticClass(), "Entry");
         return std::pair<rt::Object*, rt::Object*>(m, MenuItem::createInterfaceForButton(MenuItem::staticClass(), m, 1));
       },
       [](rt::Object* o) -> rt::Object* { return static_cast<MenuItem*>(o)->menu(); },
       [](rt::Object* o) { static_cast<MenuItem*>(o)->defaultFormat(); }, false},
      {"image button's client",
       [] {
         BorderLayer* c = client_layer();
         Fixture* f = Fixture::create(Fixture2::staticClass());
         f->client(c);
         f->action(rt::sel<"show">);
         return std::pair<rt::Object*, rt::Object*>(c, f);
       },
       [](rt::Object* o) -> rt::Object* { return static_cast<Fixture*>(o)->client(); },
       [](rt::Object* o) { static_cast<Fixture*>(o)->activate(); }, true, false},
  };
  for (const Case& c : cases)
    for (bool fromFile : {true, false}) {
      if (!fromFile && !c.copies) continue;
      SCOPED_TRACE(std::string(c.name) + (fromFile ? ", read from a file" : ", deep-copied"));
      auto [named, control] = c.make();
      ASSERT_TRUE(named && control);
      ASSERT_EQ(c.link(control), named);
      rt::OrdCltn* copy = copy_of(named, control, fromFile);
      ASSERT_TRUE(copy);
      ASSERT_EQ(copy->size(), 2u);
      rt::Object* namedCopy = copy->at(0);
      rt::Object* controlCopy = copy->at(1);
      copy->free();  // the list's shares stand for the owners'
      EXPECT_EQ(c.link(controlCopy), namedCopy);
      EXPECT_EQ(namedCopy->shareCount(), named->shareCount());
      EXPECT_EQ(controlCopy->shareCount(), control->shareCount());
      // Read back, the control follows the object's changes again.
      if (fromFile && c.hears) {
        rt::OrdCltn* hearing = namedCopy->dependents();
        EXPECT_TRUE(hearing && hearing->contains(controlCopy));
      }
      // The owner lets go: the object ends, and the control no longer names it.
      rt::Watch<rt::Object> gone(namedCopy), controlGone(controlCopy);
      namedCopy->free();
      EXPECT_EQ(gone.get(), nullptr);
      EXPECT_EQ(c.link(controlCopy), nullptr);
      if (!c.link(controlCopy)) c.use(controlCopy);
      // One free ends the control and the parts it stands on.
      controlCopy->free();
      EXPECT_EQ(controlGone.get(), nullptr);
      for (rt::Watch<rt::Object>* w : {&gone, &controlGone})
        while (w->get()) w->get()->free();
      control->free();
      named->free();
    }
}

// A part a control keeps among its front layers (a check box's box, the value of a prompt, the grid
// and the editor line of a choose dialog) may be deleted before the control: the control forgets
// it, and ending the control later touches nothing freed.
TEST_F(ControlLinks, AControlForgetsAPartDeletedBeforeIt) {
  const struct {
    const char* name;
    std::function<rt::Object*()> make;
    std::function<rt::Object*(rt::Object*)> part;
  } cases[] = {
      {"labelled check box's box", [] { return static_cast<rt::Object*>(LabelCheckBox::str("Remove tilt")); },
       [](rt::Object* l) -> rt::Object* { return static_cast<LabelCheckBox*>(l)->checkBox(); }},
      {"prompt's value", [] { return static_cast<rt::Object*>(LabelValue::str("Length: ")); },
       [](rt::Object* l) -> rt::Object* { return static_cast<LabelValue*>(l)->value(); }},
      {"labelled value's value",
       [] { return static_cast<rt::Object*>(LabelValueLabel::createInterfaceForLabel1Label2(nullptr, "Tilt", "deg")); },
       [](rt::Object* l) -> rt::Object* { return static_cast<LabelValueLabel*>(l)->value(); }},
      {"choose dialog's grid", [] { return static_cast<rt::Object*>(ChooseDialog::rowsColsChoiceLen(nullptr, 2, 2, 8)); },
       [](rt::Object* l) -> rt::Object* { return static_cast<ChooseDialog*>(l)->theChooser(); }},
      {"save dialog's editor line", [] { return static_cast<rt::Object*>(SaveDialog::newFromAddDirs(nullptr, 0)); },
       [](rt::Object* l) -> rt::Object* { return static_cast<ChooseDialog*>(l)->editor(); }},
      {"scroller's bar",
       [] { return static_cast<rt::Object*>(Scroller::newVerticalFor(LayerScroller::staticClass(), scrolled_layer())); },
       [](rt::Object* l) -> rt::Object* { return static_cast<Scroller*>(l)->widget(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Object* control = c.make();
    ASSERT_TRUE(control);
    rt::Object* part = c.part(control);
    ASSERT_TRUE(part);
    rt::Watch<rt::Object> gone(part);
    part->perform(rt::sel<"delete">);
    ASSERT_EQ(gone.get(), nullptr);
    EXPECT_EQ(c.part(control), nullptr);
    if (control->is<Scroller>()) {
      Layer* client = static_cast<Scroller*>(control)->getClient();
      control->free();
      client->free();
    } else {
      control->perform(rt::sel<"delete">);
    }
  }
}

// A scroller's bar stands on a layer, whose list of front layers holds its share: a scroller
// read from a file or deep-copied with that layer takes no second share of it, so that the
// scroller's end deletes its bar.
TEST_F(ControlLinks, AScrollerReadOrCopiedWithItsBarOnALayerEndsTheBar) {
  for (bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "read from a file" : "deep-copied");
    OpaqueLayer* client = scrolled_layer();
    BorderLayer* panel = client_layer();
    Scroller* scroller = Scroller::newVerticalFor(LayerScroller::staticClass(), client);
    scroller->attachTo(panel);
    auto* owners = rt::make<rt::OrdCltn>();
    owners->add(client)->add(panel)->add(scroller);
    rt::Object* read = fromFile ? rt::archive_read_bytes(rt::archive_text(owners), "controls.app").root
                                : owners->deepCopy();
    ASSERT_TRUE(read && read->is<rt::OrdCltn>());
    auto* copy = static_cast<rt::OrdCltn*>(read);
    ASSERT_EQ(copy->size(), 3u);
    rt::Object *clientCopy = copy->at(0), *panelCopy = copy->at(1);
    auto* scrollerCopy = static_cast<Scroller*>(copy->at(2));
    copy->free();
    ASSERT_TRUE(scrollerCopy->widget());
    EXPECT_EQ(static_cast<Layer*>(scrollerCopy->widget())->backLayer(), panelCopy);
    EXPECT_EQ(scrollerCopy->widget()->shareCount(), 1u);
    rt::Watch<rt::Object> bar(scrollerCopy->widget());
    scrollerCopy->free();
    EXPECT_EQ(bar.get(), nullptr);
    while (bar.get()) bar.get()->free();
    for (rt::Object* o : {panelCopy, clientCopy}) o->free();
    owners->free();
    for (rt::Object* o : {static_cast<rt::Object*>(scroller), static_cast<rt::Object*>(panel),
                          static_cast<rt::Object*>(client)})
      o->free();
  }
}

}  // namespace
}  // namespace control_links_test
