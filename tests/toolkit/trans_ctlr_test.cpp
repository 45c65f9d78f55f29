// The input-transparent controller: every event answers 0, and the controller and its layer keep
// each other in step when the controller moves between layers.
#include <gtest/gtest.h>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/events/transparent_controller.h"

namespace trans_ctlr_test {
namespace {

using rt::sel;

// Counts the events that reach it and handles them.
class Behind : public layertest::Probe {
 public:
  int unknowns = 0;
  int unknownEvent() override {
    ++unknowns;
    return 1;
  }
};

class TransCtlrLayers : public layertest::LayerFixture {
 protected:
  int unknown_at(int x, int y) {
    gp_currentEvent.position = pt_make(x, y);
    gp_currentEvent.type = kEvNone;
    gp_currentEvent.operation = 0;
    return root->processEvent();
  }
};

TEST(TransCtlr, AnswersEveryEventWithZero) {
  ASSERT_TRUE(rt::freeze_classes());
  rt::Object* c = TransCtlr::staticClass()->perform(sel<"new">).obj();
  ASSERT_NE(c, nullptr);
  for (const char* op : {"leftButtonDown", "middleButtonDown", "rightButtonDown", "leftButtonUp", "middleButtonUp",
                         "rightButtonUp", "cursorMove", "keyboardEvent", "keyboardUp", "exposeEvent",
                         "resizeWindowEvent", "unknownEvent", "leaveWindowEvent", "enterWindowEvent", "cancelEvent",
                         "interruptEvent", "timeoutEvent", "mouseWheelEvent"}) {
    rt::Value v = c->perform(rt::intern(op));
    EXPECT_EQ(v.kind(), rt::Value::Kind::Int) << op;
    EXPECT_EQ(v.integer(), 0) << op;
  }
  EXPECT_EQ(c->perform(sel<"layer">).obj(), nullptr);
  EXPECT_EQ(c->perform(sel<"sharable$">).integer(), 1);
  c->free();
}

TEST_F(TransCtlrLayers, ALayerWithItLetsEveryEventThroughToTheLayerBehind) {
  auto* behind = rt::make<Behind>();
  made.push_back(behind);
  behind->originExtent(pt_make(10, 10), pt_make(100, 100));
  root->addFrontLayer(behind);
  behind->show();
  Layer* front = plain(root, 20, 20, 50, 50);
  front->show();

  EXPECT_EQ(unknown_at(30, 30), 1);
  EXPECT_EQ(behind->unknowns, 0) << "a plain layer handles the event itself";

  TransCtlr* c = TransCtlr::createForLayer(TransCtlr::staticClass(), front);
  EXPECT_EQ(front->controller(), c);
  EXPECT_EQ(c->layer(), front);
  EXPECT_EQ(unknown_at(30, 30), 1);
  EXPECT_EQ(behind->unknowns, 1) << "the transparent layer passes it on";
}

TEST_F(TransCtlrLayers, BindingIsMutualAndMovesBetweenLayers) {
  Layer* a = plain(root, 0, 0, 10, 10);
  Layer* b = plain(root, 20, 0, 10, 10);
  TransCtlr* c = TransCtlr::createForLayer(TransCtlr::staticClass(), a);
  EXPECT_EQ(a->controller(), c);

  c->layer(a);  // already in place: nothing changes
  EXPECT_EQ(a->controller(), c);
  EXPECT_EQ(c->shareCount(), 1u);

  c->layer(b);  // a lets go of it (and frees its share); it lives on as b's controller
  EXPECT_EQ(a->controller(), a);
  EXPECT_EQ(b->controller(), c);
  EXPECT_EQ(c->layer(), b);
  EXPECT_FALSE(c->isReleased());
  EXPECT_EQ(c->shareCount(), 1u);

  auto* d = TransCtlr::create(TransCtlr::staticClass());
  b->controller(d);  // from the layer's side: the old controller is freed, the new one bound
  EXPECT_EQ(d->layer(), b);
  EXPECT_EQ(b->controller(), d);
}

}  // namespace
}  // namespace trans_ctlr_test
