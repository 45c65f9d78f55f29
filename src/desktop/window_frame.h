// The standard window frame of the desktop: a bordered window with a title bar (pressing it moves
// the window), a minimise and a close gadget in the bar, a stretch gadget in the lower right corner
// (pressing it sizes the window) and the application layer that holds the window's own contents.
// The frame lays its parts out again whenever its size changes.
#pragma once
#include <cstdint>

#include "toolkit/controls/string_layer.h"

class Menu1;
class PopUpMenu;
class PrintPanel;
namespace rt {
class CharString;
}  // namespace rt
class StdIconVw;
class StdLayer2;

// A title-bar gadget: a small framed layer with a mark that sends its action to its client (the
// window) when the left button goes down on it.
class Gadget : public StringLayer {
  TS_OBJECT(Gadget)
 public:
  Gadget() = default;
  explicit Gadget(rt::ArchiveInit a) : StringLayer(a) {}
  // A gadget of the class whose action goes to the window (by name: class "client:").
  static Gadget* client(const rt::Class* cls, Layer* window);
  rt::Object* client() const { return client_; }
  Gadget* client(rt::Object* c);
  rt::Sel action() const { return action_; }
  Gadget* action(rt::Sel op);
  // The action a new gadget of the class sends.
  virtual rt::Sel defaultAction() const { return rt::Sel(); }
  virtual const char* mark() const { return ""; }
  int leftButtonDown() override;
  // Sends the action to the client.
  Gadget* activate();

 private:
  rt::Object* client_ = nullptr;
  rt::Sel action_;
};

// Closes its window.
class CloseBox : public Gadget {
  TS_OBJECT(CloseBox)
 public:
  CloseBox() = default;
  explicit CloseBox(rt::ArchiveInit a) : Gadget(a) {}
  rt::Sel defaultAction() const override;
  const char* mark() const override { return "x"; }
};

// Turns its window into its icon.
class IconBox : public Gadget {
  TS_OBJECT(IconBox)
 public:
  IconBox() = default;
  explicit IconBox(rt::ArchiveInit a) : Gadget(a) {}
  rt::Sel defaultAction() const override;
  const char* mark() const override { return "_"; }
};

// Sizes its window from the pointer.
class StretchBox : public Gadget {
  TS_OBJECT(StretchBox)
 public:
  StretchBox() = default;
  explicit StretchBox(rt::ArchiveInit a) : Gadget(a) {}
  rt::Sel defaultAction() const override;
  const char* mark() const override { return "+"; }
};

// Prints its window (the window's image through the print dialog).
class PrintBox : public Gadget {
  TS_OBJECT(PrintBox)
 public:
  PrintBox() = default;
  explicit PrintBox(rt::ArchiveInit a) : Gadget(a) {}
  // The print gadget of the window's frame (made for it when the frame has none).
  static PrintBox* client(StdLayer2* window);
  // Class "gadgetFor:": a print gadget of any window that answers printView.
  static PrintBox* gadgetFor(const rt::Class* cls, Layer* window);
  rt::Sel defaultAction() const override;
  // No letter: the gadget shows a small white sheet, centred on its face.
  Layer* displayLayer() override;
  static constexpr int16_t kSheetWidth = 8;
  static constexpr int16_t kSheetHeight = 10;
};

// The title bar: shows the title and moves its window (brought to the front first).
class TitleBar : public StringLayer {
  TS_OBJECT(TitleBar)
 public:
  TitleBar() = default;
  explicit TitleBar(rt::ArchiveInit a) : StringLayer(a) {}
  int leftButtonDown() override;
};

class StdLayer2 : public BorderLayer {
  TS_OBJECT(StdLayer2)
 public:
  static constexpr int16_t kBorder = 3;
  static constexpr int16_t kBarHeight = 20;
  static constexpr int16_t kGadget = 16;
  StdLayer2() = default;
  explicit StdLayer2(rt::ArchiveInit a) : BorderLayer(a) {}

  StdLayer2* initialize() override;
  // Builds the title bar, the gadgets and the application layer.
  virtual StdLayer2* createLayers();
  // Lays the parts out over the current inside rectangle.
  virtual StdLayer2* format();
  virtual const char* defaultTitleSTR() const { return "Window"; }
  PT defaultExtent() const override { return pt_make(360, 240); }
  // The gadgets a frame has: none of them is required; a frame without the stretch gadget cannot
  // be sized, one without the icon gadget cannot be minimised.
  virtual bool hasCloseBox() const { return true; }
  virtual bool hasIconBox() const { return false; }
  virtual bool hasStretchBox() const { return true; }
  virtual bool hasPrintBox() const { return false; }
  // The class of the icon the frame turns into when minimised (nil: it has none).
  virtual const rt::Class* defaultIconHandler() const;

  Layer* applicationLayer() const { return appLayer_; }
  // Sizes the application layer to the extent and the frame around it.
  StdLayer2* appLayerExtent(PT e);
  StdLayer2* assignSTR(const char* text);
  const char* str() const;
  TitleBar* titleBar() const { return title_; }
  Gadget* closeBox() const { return close_; }
  Gadget* iconBox() const { return icon_; }
  Gadget* stretchBox() const { return stretch_; }
  Gadget* printBox() const { return print_; }
  StdLayer2* printBox(Gadget* box);
  // The icon the frame became when it was last minimised (nil before).
  StdIconVw* iconView() const { return iconView_; }
  // An icon freed elsewhere (with the desktop) is forgotten.
  StdLayer2* forgetIcon(StdIconVw* icon);

  // The window's menu, built afresh at each press of the right button and titled with the
  // window's title: the window entries below; subclasses add their own.
  virtual Menu1* defaultMenu();
  // The window entries every frame offers, in this order: "Move", "Close" (with a close box),
  // "Resize" (with a stretch box), "To Front", "To Back", "Copy to Clipboard", "Print ..." (with a
  // print box).
  Menu1* appendWindowEntries(Menu1* menu);
  // The window's picture, as the screen shows it, onto the clipboard.
  StdLayer2* copytoClipBoard();
  // The pop-up of a menu just built (kept until the next one or the end of the frame).
  PopUpMenu* windowMenu();
  int rightButtonDown() override;
  // A press anywhere in a window that nothing inside takes brings it to the front.
  int leftButtonDown() override;

  using BorderLayer::extent;
  Quad* extent(PT e) override;
  Layer* sizeFromUser() override;
  // The gadgets' actions; a subclass decides what closing and minimising mean.
  virtual StdLayer2* close();
  // Turns the window into its icon (after the current event): the icon takes the window's place
  // on the back layer, at the icon's last place or at the window's corner.
  virtual StdLayer2* iconize();
  StdLayer2* iconizeNow();
  // ---- printing. printView opens the window's print panel (defaultPrintPanel, made the first
  // time), whose Print button sends doPrintView and Cancel cancelPrint. Every print operation
  // answers nil or a message text the caller frees.
  virtual PrintPanel* defaultPrintPanel();
  StdLayer2* printView();
  StdLayer2* doPrintView();
  StdLayer2* cancelPrint();
  PrintPanel* printPanel() const { return printPanel_; }
  // Deletes a panel the window had and keeps the new one.
  StdLayer2* printPanel(PrintPanel* panel);
  virtual int32_t anyDataToPrint() { return 0; }
  // The window's image to the printer (nil) or to a file (".tif" or ".bmp" by its name).
  rt::CharString* printImageTo(rt::CharString* path);
  rt::CharString* printDataTo(rt::CharString* path);
  // What a window that holds data writes: the base has none.
  virtual rt::CharString* printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog);
  // The file manager that asks for the file a print goes to: the desktop's in the base.
  virtual rt::Object* printFileManager();
  void terminate() override;

 private:
  TitleBar* title_ = nullptr;
  Gadget* close_ = nullptr;
  Gadget* icon_ = nullptr;
  Gadget* stretch_ = nullptr;
  Gadget* print_ = nullptr;
  StdIconVw* iconView_ = nullptr;
  BorderLayer* appLayer_ = nullptr;
  PopUpMenu* popup_ = nullptr;
  Menu1* menu_ = nullptr;
  PrintPanel* printPanel_ = nullptr;
  bool laying_ = false;
};
