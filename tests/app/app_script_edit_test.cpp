// A script opens the mask editor in masks or fiducials mode, and with a wait offers the editor the
// user's input until the user closes it or presses Escape (" Processing aborted. ", the editor
// closed), on a headless screen with scripted input.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "app_build.h"
#include "chooser_screen.h"
#include "runtime/class_def.h"
#include "core/key_codes.h"
#include "desktop/window_frame.h"
#include "script_run.h"
#include "toolkit/modal_script.h"

// The window's owner, which takes the editor off the screen when it is told the editor closed.
class EditorOwner : public rt::Object {
  TS_OBJECT(EditorOwner)
 public:
  int closes = 0;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    if (aspect != rt::Sel(rt::sel<"close">)) return;
    ++closes;
    static_cast<Layer*>(sender)->erase();
  }
};
TS_CLASS(EditorOwner, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

using namespace layertest;

class EditScripts : public ChooserScreen<ModalScriptFixture, 800, 800> {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    coverScreen();
    app = build("OrvaneApp");
    ASSERT_NE(app, nullptr);
    app->camera() = cameraParams{1e-5f, 1e-5f, 320, 240};
    app->createMaskEditor();
    editor = static_cast<MaskEditor*>(app->windows().maskEditor);
    ASSERT_TRUE(editor && editor->is<MaskEditor>());
    editor->setCameraInfo();
    editor->attachTo(root);
    editor->outsideOrigin(pt_make(0, 0));
    editor->prepareToOpen();
    editor->show();
    ASSERT_NE(editor->panel(), nullptr);
    editor->addDependent(owner);
  }
  void TearDown() override {
    if (editor->visible()) editor->erase();
    editor->removeFromBackLayer();
    editor->removeDependent(owner);
    app->free();
    owner->free();
    uncoverScreen();
    ModalScriptFixture::TearDown();
  }
  App* app = nullptr;
  MaskEditor* editor = nullptr;
  EditorOwner* owner = rt::make<EditorOwner>();
};

TEST_F(EditScripts, WithoutAWaitTheModeIsSetAndTheScriptGoesOn) {
  EXPECT_EQ(run_script_lines(app, "10 editfids(0)\n"), "");
  EXPECT_EQ(editor->panel()->theBasicMode(), 1);
  EXPECT_TRUE(editor->visible());
  EXPECT_EQ(run_script_lines(app, "10 editmasks(0)\n20 print \"on\"\n"), "on\n");
  EXPECT_EQ(editor->panel()->theBasicMode(), 0);
  EXPECT_EQ(run_script_lines(app, "10 showfids\n"), "");
  EXPECT_EQ(editor->panel()->theBasicMode(), 1);
  EXPECT_EQ(run_script_lines(app, "10 showmasks\n"), "");
  EXPECT_EQ(editor->panel()->theBasicMode(), 0);
}

TEST_F(EditScripts, EscapeEndsTheWaitAndClosesTheEditor) {
  key('A');  // a key the editor is offered, and the wait goes on
  key(kKeyEscape);
  EXPECT_EQ(run_script_lines(app, "10 editmasks(1)\n20 print \"after\"\n"), "200:\n Processing aborted. \nafter\n");
  EXPECT_EQ(owner->closes, 1);
  EXPECT_FALSE(editor->visible());
}

TEST_F(EditScripts, ClosingTheEditorEndsTheWait) {
  // The user closes the editor with its window's close gadget.
  then([this] {
    Gadget* close = editor->closeBox();
    ASSERT_NE(close, nullptr);
    screen.mouseMove(close->centerX(), close->centerY());
    screen.click(present::kButtonLeft);
  });
  EXPECT_EQ(run_script_lines(app, "10 editfids(1)\n20 print \"after\"\n"), "after\n");
  EXPECT_EQ(owner->closes, 2) << "the user's close, then the built-in's after the wait";
  EXPECT_EQ(editor->panel()->theBasicMode(), 1);
  EXPECT_FALSE(editor->visible());
}

}  // namespace
