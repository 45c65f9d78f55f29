// Closing the standard window whose button was pressed.
#include "views/close_window_of_button.h"

#include "views/close_window_scene.h"

namespace close_window_of_button_test {
namespace {

using CloseWindow = layertest::LayerFixture;

TEST_F(CloseWindow, ClosesTheWindowOfTheVisibleButtonUnderThePointer) {
  auto* cell = rt::make<rt::Object>();
  {
    CloseWindowScene scene(root, &made, cell);
    scene.pressEverywhere([&](CloseWindowScene::Spot p) {
      screen.mouseMove(p.x, p.y);
      closeWindowOfButton(cell);
    });
    screen.mouseMove(390, 290);  // over nothing
    closeWindowOfButton(cell);
    EXPECT_EQ(scene.closes(), 1);
  }
  cell->free();
}

}  // namespace
}  // namespace close_window_of_button_test
