// The coefficient-table windows: three result windows that each draw one result record as a small
// table of coloured text on black. The Zernike window lists the coefficients of the fits of
// increasing order with each fit's rms, the fit centre and radius, and prints, saves and logs that
// table as text; the Seidel window lists tilt, focus, astigmatism, coma and spherical; the MTF
// window the modulation at eleven frequencies in four directions with the cutoff. Every value is
// formatted into a string of its own length, so no coefficient, however large, and no number of
// decimal places runs over its field's storage.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "views/std_vw.h"
#include "views/std_vw_cfg.h"

class Font;
struct zernikeInfo;
struct seidelInfo;
namespace rt {
class CharString;
}

namespace coef_tables {

enum class Ink { white, yellow, green, cyan };

// One run of text of a table: its left edge in widths of the letter M, its y in pixels.
struct Piece {
  int32_t column = 0;
  int32_t y = 0;
  Ink ink = Ink::white;
  std::string text;
};

// The largest number of decimal places a format is built with (the smallest is 0): a value out
// of this range (an application file can hold any) is taken as the nearer end.
constexpr int32_t kMaxPrec = 25;
// The unit code the Zernike values are shown in.
constexpr int32_t kWavesUnit = 23;

// The blocks shown for a fit of n terms: order indexes, highest first; empty for a count no fit
// makes.
std::vector<int32_t> zernike_blocks(int32_t nterms);
// The pieces of the Zernike table for font height h; empty for an unsupported term count.
std::vector<Piece> zernike_pieces(const zernikeInfo& r, double factor, int32_t prec, int32_t h);
// The Zernike table as text in a layout (0 columns, 1 commas, other tabs); empty for an
// unsupported term count.
std::string zernike_text(const zernikeInfo& r, double factor, int32_t prec, int32_t layout);
// What the Zernike window shows while it has no fit (no map yet, or no terms chosen, the map
// cell's default): what a fit needs, where its terms are chosen, and that the next map brings it
// (a changed choice makes the map stale until then).
std::vector<Piece> zernike_waiting_pieces(int32_t h);
std::vector<Piece> seidel_pieces(const seidelInfo& r, int32_t prec, int32_t h);
// values: four runs of 30 samples (0, 45, 90 and -45 degrees); a cutoff of +infinity is none.
std::vector<Piece> mtf_pieces(const double* values, double spatialCutoff, double angularCutoff, int32_t h);

}  // namespace coef_tables

// What the Zernike and Seidel configurations share: the saved number of decimal places, set once
// from the client's default when made for it.
class PrecTableVwCfg : public StdVwCfg {
  TS_OBJECT(PrecTableVwCfg)
 public:
  PrecTableVwCfg() = default;
  PrecTableVwCfg(const PrecTableVwCfg&) = default;
  Config* initInterface() override;
  int32_t dataValid();
  int32_t numPrec() const { return numPrec_; }
  // A different value is stored and told ("numPrec:"); an equal one changes nothing.
  PrecTableVwCfg* numPrec(int32_t prec);
  // New data in the client is told to the window as "changed".
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 private:
  int32_t numPrec_ = 3;
};

class ZernVwCfg : public PrecTableVwCfg {
  TS_OBJECT(ZernVwCfg)
 public:
  ZernVwCfg() = default;
  ZernVwCfg(const ZernVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  const char* defaultTitleSTR() override { return "Zernike Polynomials"; }
  void* zernikeInfoPtr();
};

class SeidVwCfg : public PrecTableVwCfg {
  TS_OBJECT(SeidVwCfg)
 public:
  SeidVwCfg() = default;
  SeidVwCfg(const SeidVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  const char* defaultTitleSTR() override { return "Seidel Coefficients"; }
  const char* defaultIconLabelSTR() override { return "Seidels"; }
  void* seidelInfoPtr();
};

class MtfTableVwCfg : public StdVwCfg {
  TS_OBJECT(MtfTableVwCfg)
 public:
  MtfTableVwCfg() = default;
  MtfTableVwCfg(const MtfTableVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  const char* defaultTitleSTR() override { return "MTF Table"; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
};

// What the three views share: the application layer that draws the table whenever it is shown,
// and the drawing of a table's pieces.
class CoefTableVw : public StdVw {
  TS_OBJECT(CoefTableVw)
 public:
  CoefTableVw() = default;
  explicit CoefTableVw(rt::ArchiveInit a) : StdVw(a) {}
  Layer* defaultApplicationLayer() override;
  const char* defaultWindowTypeSTR() override { return "Result Window"; }
  virtual CoefTableVw* writeResults() { return this; }
  // The window's data printing: none here.
  virtual int32_t canPrintData() { return 0; }
  // The table's font: the standard "Courier New(-12)".
  static Font* tableFont();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 protected:
  // Fills the application layer with black and writes the pieces on it.
  void drawPieces(const std::vector<coef_tables::Piece>& pieces);
  // Whether a notice from the configuration redraws the table: "changed" and "activate" after a
  // fill with the inside colour, "numPrec:" as it is.
  virtual bool redrawsOnPrec() const { return true; }
  // The Zernike and Seidel windows' menu: the format submenu, the copy entry when asked, the
  // window control.
  Menu1* tableMenu(bool withCopy);
  int32_t configPrec() const;
  void precFromUser();
};

class ZernVw : public CoefTableVw {
  TS_OBJECT(ZernVw)
 public:
  ZernVw() = default;
  explicit ZernVw(rt::ArchiveInit a) : CoefTableVw(a) {}
  PT defaultExtent() const override { return pt_make(720, 500); }
  Layer* defaultPrintBox() override { return printGadget(); }
  rt::Object* defaultPrintPanel();
  int32_t canPrintData() override { return 1; }
  int32_t anyDataToPrint();
  CoefTableVw* writeResults() override;
  // Nil draws the table; a file gets it as text in the layout printFormat.
  ZernVw* printTo(FILE* file);
  ZernVw* printToPtr(void* file) { return printTo(static_cast<FILE*>(file)); }
  int32_t printFormat() const { return printFormat_; }
  ZernVw* printFormat(int32_t layout) { return printFormat_ = layout, this; }
  // Nil on success, else a message the caller frees.
  rt::CharString* printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog);
  rt::CharString* printToFileFormat(FILE* file, int32_t layout);
  rt::CharString* printToFileFormatPtr(void* file, int32_t layout) {
    return printToFileFormat(static_cast<FILE*>(file), layout);
  }
  Menu1* defaultMenu() override { return tableMenu(true); }
  rt::OrdCltn* formatMenuCltn();
  ZernVw* numPrecFromUser() { return precFromUser(), this; }
  // The unit factor from the client's height unit to waves (1 without a converter).
  double wavesFactor();

 private:
  ZernVwCfg* zernConfig() const;
  int32_t printFormat_ = 0;
};

class SeidVw : public CoefTableVw {
  TS_OBJECT(SeidVw)
 public:
  SeidVw() = default;
  explicit SeidVw(rt::ArchiveInit a) : CoefTableVw(a) {}
  PT defaultExtent() const override { return pt_make(335, 225); }
  CoefTableVw* writeResults() override;
  Menu1* defaultMenu() override { return tableMenu(false); }
  rt::OrdCltn* formatMenuCltn();
  SeidVw* numPrecFromUser() { return precFromUser(), this; }
};

class MtfTableVw : public CoefTableVw {
  TS_OBJECT(MtfTableVw)
 public:
  MtfTableVw() = default;
  explicit MtfTableVw(rt::ArchiveInit a) : CoefTableVw(a) {}
  PT defaultExtent() const override { return pt_make(424, 352); }
  CoefTableVw* writeResults() override;
  // The table has no text form: both write nothing.
  rt::CharString* printDataToWithHeaderUseDialog(rt::CharString*, int32_t, int32_t) { return nullptr; }
  MtfTableVw* printTo(void*) { return this; }

 protected:
  bool redrawsOnPrec() const override { return false; }
};
