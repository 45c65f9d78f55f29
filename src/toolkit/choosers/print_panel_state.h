// What a print panel holds, apart from its drawing: where the output goes (a printer queue or a
// PDF file), in which image format and on which background, and for panels of data owners the
// choice of image or data, the text layout and an index range. Presses change it as the panel's
// buttons do; the owner reads the results when Print is pressed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fdlg {

// Source: the image or a data listing, with no data format, the background left as chosen.
enum class PanelKind { Std, Data, Range, Source };
enum class PanelButton {
  Defaults, Printer, File, Tif, Bmp, Color, White,  // every panel
  Image, Data, Columns, Tabs, Commas,               // data panels
  All, Selected,                                    // the range box
};
enum class PanelBox { ImageFormat, BackgroundColor, DataFormat, DataButton, Range };

class PrintPanelState {
 public:
  // imageBgWhite: the program was started with "-imgbgcwhite" (files keep a white background).
  PrintPanelState(PanelKind kind, bool imageBgWhite);

  void press(PanelButton b);
  void reset();
  bool active(PanelBox box) const;

  int toPrinter() const { return printer_; }
  int imageFileFormat() const { return tif_; }  // 1 .tif, 0 .bmp
  uint32_t dataFileBgColor() const { return white_ ? 0xFFFFFF : 255; }
  int printImage() const { return kind_ == PanelKind::Std || image_; }
  int printData() const { return kind_ != PanelKind::Std && !image_; }
  // 0 columns, 1 commas, 2 tabs; -1 on a panel without data.
  int dataFileFormat() const { return kind_ == PanelKind::Std ? -1 : dataFormat_; }
  void setImageFileFormat(int n) { tif_ = n == 1; }
  void setDataFileFormat(int n) { dataFormat_ = n == 1 || n == 2 ? n : 0; }

  // The index range of a range panel.
  void minIndex(int32_t n);
  void maxIndex(int32_t n);
  int32_t minIndex() const { return minIndex_; }
  int32_t maxIndex() const { return maxIndex_; }
  void enableRange();
  void firstIndexLastIndex(double first, double last);
  int32_t firstIndex() const;
  int32_t lastIndex() const;
  // What the user typed into the First and Last fields (HUGE_VAL: emptied).
  void typeFirst(double v);
  void typeLast(double v);
  // What the First and Last fields show (HUGE_VAL: empty).
  double firstShown() const { return first_; }
  double lastShown() const { return last_; }
  bool rangeSelected() const { return selected_; }
  bool rangeAll() const { return all_; }
  bool rangeEditable() const { return editable_; }
  // The range box on its own: its bounds (a Selected range shows the new bound), the numbers it
  // gives (the bound under All or an emptied field, else the field's), and its buttons' states.
  void rangeMinimum(double v);
  void rangeMaximum(double v);
  double minNumber() const;
  double maxNumber() const;
  void resetRange() { rangeReset(); }
  void activateRange() { rangeActivate(); }
  void deactivateRange() { rangeDeactivate(); }
  void enableRangeOnly() { rangeEnable(); }
  void disableRange() { rangeDisable(); }

 private:
  void pressStd(PanelButton b);
  void pressData(PanelButton b);
  void pressSource(PanelButton b);
  void pushFileBackground() { white_ = imageBgWhite_; }
  void rangeReset();
  void rangeEnable();
  void rangeDisable();
  void rangeActivate() { rangeActive_ = true; }
  void rangeDeactivate();

  PanelKind kind_;
  bool imageBgWhite_;
  bool printer_ = true, tif_ = false, white_ = true, image_ = true;
  int dataFormat_ = 0;
  bool imageFormatActive_ = false, bgActive_ = true, dataFormatActive_ = false, dataButtonActive_ = true;
  // The range box: All or Selected latched, its bounds and the two fields.
  bool rangeActive_ = false, all_ = true, selected_ = false, editable_ = false;
  double rangeMin_ = 0, rangeMax_ = 0, first_, last_;
  int32_t minIndex_ = 0, maxIndex_ = 0;
};

// Where a print can go: the CUPS destinations that `lister` reports (`lpstat -e`, one name a
// line), then "PDF file". Without CUPS, or when it answers nothing sound, "PDF file" alone.
std::vector<std::string> printDestinations(const char* lister = "lpstat");
// The destination names of a listing's text; lines that are no plain queue name are left out.
std::vector<std::string> parseDestinations(const std::string& listing);
inline constexpr const char* kPdfDestination = "PDF file";

}  // namespace fdlg
