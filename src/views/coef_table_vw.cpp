/*
 * Lays out Zernike, Seidel and MTF results as tables, drawn in windows and, for Zernike, also
 * written as text. The coef_tables functions work on plain numbers and return coloured pieces of
 * text, each with a character column and a vertical position; the views fetch the numbers, call
 * them and draw the pieces. Data come from the client by selector, so a client that lacks an
 * operation counts as having no data. New data make the configuration send "changed", and the view
 * then clears its layer and calls writeResults, which also serves as the layer's update operation.
 */
#include "views/coef_table_vw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/text/string_util.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(PrecTableVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(numPrec_),
         TS_OP("dataValid", dataValid), TS_OP("numPrec", numPrec), TS_OP("numPrec:", numPrec));
TS_CLASS(ZernVwCfg, PrecTableVwCfg, TS_STD_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass), TS_OP("zernikeInfoPtr", zernikeInfoPtr));
TS_CLASS(SeidVwCfg, PrecTableVwCfg, TS_STD_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass), TS_OP("seidelInfoPtr", seidelInfoPtr));
TS_CLASS(MtfTableVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass));
TS_CLASS(CoefTableVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("writeResults", writeResults), TS_OP("canPrintData", canPrintData),
         TS_OP("defaultWindowTypeSTR", defaultWindowTypeSTR));
TS_CLASS(ZernVw, CoefTableVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("printTo:", printToPtr), TS_OP("printToFile:format:", printToFileFormatPtr),
         TS_OP("printDataTo:withHeader:useDialog:", printDataToWithHeaderUseDialog),
         TS_OP("defaultPrintPanel", defaultPrintPanel), TS_OP("anyDataToPrint", anyDataToPrint),
         TS_OP("formatMenuCltn", formatMenuCltn), TS_OP("numPrecFromUser", numPrecFromUser));
TS_CLASS(SeidVw, CoefTableVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("formatMenuCltn", formatMenuCltn), TS_OP("numPrecFromUser", numPrecFromUser));
TS_CLASS(MtfTableVw, CoefTableVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("printDataTo:withHeader:useDialog:", printDataToWithHeaderUseDialog), TS_OP("printTo:", printTo));

namespace coef_tables {
namespace {

struct Order {
  const char* name;
  int32_t terms;
};
// Indexed by the same order number, 0 to 6, as the rms and coef rows of the record.
constexpr Order kOrders[kZernikeOrders] = {{"Plane", 3}, {"Sphere", 4}, {"4th", 9},  {"6th", 16},
                                           {"8th", 25},  {"10th", 36},  {"12th", 37}};
// Order k from 1 up uses the first k rows: order 3 has 4 + 5 + 7 = 16 terms, and order 6 adds the
// last single one to make 37.
constexpr int32_t kRowLengths[6] = {4, 5, 7, 9, 11, 1};


// Limits the decimals at output alone: the configuration keeps the number it was given, and the
// entry field takes up to 25.
int32_t places(int32_t prec) { return std::clamp(prec, int32_t(0), kMaxPrec); }

// The rows of a block: their lengths, which add up to the order's term count.
std::vector<int32_t> block_rows(int32_t order) {
  // The three plane terms aren't a prefix of kRowLengths, so order 0 has its own row.
  if (order == 0) return {3};
  return std::vector<int32_t>(kRowLengths, kRowLengths + order);
}

// Lays pieces out along a line from column 1, each starting where the one before ended.
struct Line {
  std::vector<Piece>* out;
  int32_t y;
  int32_t column = 1;
  Line& operator()(Ink ink, std::string text) {
    // Filled in place: a braced temporary moved into the vector makes g++ 12 warn falsely of a
    // copy past the end of its short-string buffer.
    Piece& piece = out->emplace_back();
    piece.column = column, piece.y = y, piece.ink = ink;
    // Advanced before the move, which may leave text empty. "Order: " at column 1 is 7 characters
    // long, so the next piece starts at column 8.
    column += int32_t(text.size());
    piece.text = std::move(text);
    return *this;
  }
};

}  // namespace

// Names the orders to print, highest first: 16 terms give 3, 2, 1. Order 0 appears for a 3-term
// fit alone. A count outside the list gives no blocks, and the callers then produce nothing.
std::vector<int32_t> zernike_blocks(int32_t nterms) {
  int32_t top = -1;
  switch (nterms) {
    case 3: return {0};
    case 4: top = 1; break;
    case 9: top = 2; break;
    case 16: top = 3; break;
    case 25: top = 4; break;
    case 36: top = 5; break;
    case 37: top = 6; break;
    default: return {};
  }
  std::vector<int32_t> blocks;
  for (int32_t k = top; k >= 1; --k) blocks.push_back(k);
  return blocks;
}

std::vector<Piece> zernike_pieces(const zernikeInfo& r, double factor, int32_t prec, int32_t h) {
  std::vector<Piece> out;
  const std::vector<int32_t> blocks = zernike_blocks(r.nterms);
  if (blocks.empty()) return out;
  const int32_t p = places(prec);
  const auto step = int32_t(float(h) * 1.3f);
  int32_t y = h / 2;
  // Each call opens a new line at the current height and moves y on, so everything on one line
  // must be chained to a single call.
  auto line = [&] {
    Line l{&out, y};
    y += step;
    return l;
  };
  line()(Ink::white, "Zernike Coefficients from ")(Ink::yellow, strprintf("%d", r.npoints))(Ink::white, " data points");
  for (int32_t k : blocks) {
    line()(Ink::white, "Order: ")(Ink::yellow, kOrders[k].name)(Ink::white, "  Terms: ")(
        Ink::yellow, strprintf("%d", kOrders[k].terms))(Ink::white, "  rms: ")(Ink::yellow,
                                                                            strprintf("%.*f", p, factor * r.rms[k]));
    // next runs on across the rows of an order, whose coefficients lie in one array, while row
    // starts again so that every order begins in green.
    int32_t next = 0, row = 0;
    for (int32_t n : block_rows(k)) {
      std::string text;
      // With 3 decimals the width is 7, so 1.5 becomes "  1.500" and the columns line up.
      for (int32_t i = 0; i < n; ++i) text += strprintf("%*.*f", p + 4, p, factor * r.coef[k][next++]);
      line()(row++ % 2 ? Ink::cyan : Ink::green, std::move(text));
    }
  }
  // The record holds the radius squared: 2500 is printed as 50.0.
  line()(Ink::white, "Center X: ")(Ink::cyan, strprintf("%d", r.center_x))(Ink::white, "  Center Y: ")(
      Ink::cyan, strprintf("%d", r.center_y))(Ink::white, "  Radius: ")(Ink::cyan,
                                                                     strprintf("%.1f", std::sqrt(double(r.radius2))));
  return out;
}

std::vector<Piece> zernike_waiting_pieces(int32_t h) {
  // Short lines: the window is often given less room than the table's.
  static const char* const kLines[] = {"No Zernike fit to show.",    "A fit needs a map and a",
                                       "choice of terms other",      "than None (the map",
                                       "window's New Control ...",   "list, \"Zernike Terms:\"),",
                                       "then Load Data or MEASURE."};
  std::vector<Piece> out;
  const auto step = int32_t(float(h) * 1.3f);
  int32_t y = h / 2;
  for (const char* text : kLines) {
    out.push_back({1, y, Ink::white, text});
    y += step;
  }
  return out;
}

std::string zernike_text(const zernikeInfo& r, double factor, int32_t prec, int32_t layout) {
  const std::vector<int32_t> blocks = zernike_blocks(r.nterms);
  if (blocks.empty()) return {};
  const int32_t p = places(prec);
  // Layout 0 is plain text, 1 quotes the words and puts commas between, any other uses tabs. In
  // layout 1 an order line reads "Order: 4th","  Terms: ",9,"  rms: ",0.012.
  const std::string Q = layout == 0 ? "" : "\"", S = layout == 0 ? "" : layout == 1 ? "," : "\t";
  std::string t = Q + "Zernike Coefficients from " + Q + S + strprintf("%d", r.npoints) + S + Q + " data points" + Q +
                  "\n\n";
  for (int32_t k : blocks) {
    t += Q + "Order: " + kOrders[k].name + Q + S + Q + "  Terms: " + Q + S + strprintf("%d", kOrders[k].terms) + S + Q +
         "  rms: " + Q + S + strprintf("%.*f", p, factor * r.rms[k]) + "\n";
    int32_t next = 0;
    for (int32_t n : block_rows(k)) {
      for (int32_t i = 0; i < n; ++i) {
        const double v = factor * r.coef[k][next++];
        // Plain text is padded to line up as in the window; otherwise the separator goes before
        // each value but the first, so no row of values ends in one.
        if (layout == 0) t += strprintf("%*.*f", p + 4, p, v);
        else t += (i ? S : "") + strprintf("%.*f", p, v);
      }
      t += "\n";
    }
    t += "\n";
  }
  t += Q + "Center X: " + Q + S + strprintf("%d", r.center_x) + S + Q + "  Center Y: " + Q + S +
       strprintf("%d", r.center_y) + S + Q + "  Radius: " + Q + S + strprintf("%0.1f", std::sqrt(double(r.radius2))) + "\n";
  return t;
}

std::vector<Piece> seidel_pieces(const seidelInfo& r, int32_t prec, int32_t h) {
  const int32_t p = places(prec);
  // Keeps the number centred under its heading as its width p + 3 grows: 3 decimals start at
  // column 18, 5 at column 17.
  const int32_t c = 21 - (p + 3) / 2;
  const auto y0 = int32_t(0.5 * h), s = int32_t(1.3 * h);
  auto mag = [&](double v) { return strprintf("%*.*f", p + 3, p, v); };
  auto ang = [](double v) { return strprintf("%4.0f", v); };
  std::vector<Piece> out = {
      {10, y0, Ink::white, strprintf("From %2d term Zernike fit", r.nterms)},
      {1, y0 + 2 * h, Ink::white, "Aberration"},
      {17, y0 + 2 * h, Ink::white, "Magnitude"},
      {31, y0 + 2 * h, Ink::white, "Angle"},
      {19, y0 + 2 * h + s, Ink::white, "waves"},
      {32, y0 + 2 * h + s, Ink::white, "degs"},
  };
  // With a height of 16, y0 is 8 and s is 20, which puts the headings at 40, the units at 60 and
  // the first row at 92.
  int32_t y = y0 + 4 * h + s;
  auto row = [&](const char* label, double m, const double* a) {
    out.push_back({1, y, Ink::white, label});
    out.push_back({c, y, Ink::cyan, mag(m)});
    if (a) out.push_back({31, y, Ink::cyan, ang(*a)});
    y += s;
  };
  row("TILT       ", r.tiltMag, &r.tiltAng);
  row("FOCUS      ", r.focusMag, nullptr);
  // Fits of 3 or 4 terms end before the terms these three rows come from, so they show tilt and
  // focus alone.
  if (r.nterms > 8) {
    row("ASTIGMATISM", r.astigMag, &r.astigAng);
    row("COMA       ", r.comaMag, &r.comaAng);
    row("SPHERICAL  ", r.sphAberr, nullptr);
  }
  return out;
}

std::vector<Piece> mtf_pieces(const double* values, double spatialCutoff, double angularCutoff, int32_t h) {
  // HUGE_VAL stands for a cutoff that isn't known. A spatial one wins over an angular one; with
  // neither, the frequencies run from 0 to 1.
  const bool spatial = spatialCutoff != HUGE_VAL, angular = angularCutoff != HUGE_VAL;
  const double scale = spatial ? spatialCutoff : angular ? angularCutoff : 1.0;
  int32_t y = h / 2;
  std::vector<Piece> out = {{1, y, Ink::white, "Frequency"},
                            {14, y, Ink::white, "  0 deg"},
                            {24, y, Ink::white, " 45 deg"},
                            {34, y, Ink::white, " 90 deg"},
                            {44, y, Ink::white, "-45 deg"}};
  const auto step = int32_t(1.5 * h);
  for (int32_t j = 0; j <= 10; ++j) {
    y += step;
    const Ink ink = j % 2 ? Ink::cyan : Ink::green;
    out.push_back({1, y, ink, strprintf("%8.2f", scale * j / 10)});
    // The four directions lie 30 values apart and every second sample is shown: direction 2, row 5
    // reads values[70]. The highest index read is 110, so the array must reach that far.
    for (int32_t d = 0; d < 4; ++d) out.push_back({14 + 10 * d, y, ink, strprintf("%7.3f", values[30 * d + 2 * j])});
  }
  y += int32_t(1.3 * h);
  out.push_back({1, y, Ink::white,
                 spatial   ? strprintf("Cutoff Frequency: %.2f 1/mm", spatialCutoff)
                 : angular ? strprintf("Cutoff Frequency (afocal): %.2f 1/mrad", angularCutoff)
                           : std::string("Cutoff Frequency: 1.00 Normalized")});
  return out;
}

}  // namespace coef_tables

namespace {

using coef_tables::Ink;

int32_t client_flag(rt::Object* client, rt::Sel op) {
  // A missing client, an operation it lacks and an answer that isn't an integer all count as 0; a
  // nonzero integer becomes 1.
  if (!client || !client->respondsTo(op)) return 0;
  const rt::Value v = client->perform(op);
  return v.kind() == rt::Value::Kind::Int && v.integer() != 0 ? 1 : 0;
}

void* client_record(rt::Object* client, rt::Sel op) {
  // The pointer carries no type, so the selector and the cast at the caller must agree. The views
  // read the record and don't free it.
  return client && client->respondsTo(op) ? client->perform(op).ptr() : nullptr;
}

int32_t client_prec(rt::Object* client) {
  return client && client->respondsTo(rt::sel<"defaultPrec">) ? int32_t(client->perform(rt::sel<"defaultPrec">).integer())
                                                              : 3;
}

// New data in the client reaches the window as the configuration's own "changed".
void relay_new_data(Config* c, rt::Object* sender, rt::Sel aspect) {
  if (sender && sender == c->client() && aspect == rt::Sel(rt::sel<"changed">)) c->changed(rt::sel<"changed">);
}

rt::CharString* message(const char* text) { return rt::make<rt::CharString>(text); }

SolidColor* ink_color(Ink ink) {
  switch (ink) {
    case Ink::yellow: return stdYellow;
    case Ink::green: return stdGreen;
    case Ink::cyan: return stdCyan;
    case Ink::white: break;
  }
  return stdWhite;
}

}  // namespace

// ---- configurations

Config* PrecTableVwCfg::initInterface() {
  StdVwCfg::initInterface();
  // The client is asked for its default here; from then on the stored number counts, changed
  // through numPrec.
  numPrec_ = client_prec(client());
  return this;
}

int32_t PrecTableVwCfg::dataValid() { return client_flag(client(), rt::sel<"dataValid">); }

PrecTableVwCfg* PrecTableVwCfg::numPrec(int32_t prec) {
  if (prec == numPrec_) return this;
  numPrec_ = prec;
  changed(rt::sel<"numPrec:">);
  return this;
}

void PrecTableVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVwCfg::updateBecause(sender, aspect);
  relay_new_data(this, sender, aspect);
}

const rt::Class* ZernVwCfg::normalViewClass() { return rt::class_named("ZernVw"); }
void* ZernVwCfg::zernikeInfoPtr() { return client_record(client(), rt::sel<"zernikeInfoPtr">); }
const rt::Class* SeidVwCfg::normalViewClass() { return rt::class_named("SeidVw"); }
void* SeidVwCfg::seidelInfoPtr() { return client_record(client(), rt::sel<"seidelInfoPtr">); }

const rt::Class* MtfTableVwCfg::normalViewClass() { return rt::class_named("MtfTableVw"); }

void MtfTableVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVwCfg::updateBecause(sender, aspect);
  relay_new_data(this, sender, aspect);
}

// ---- the shared view

Font* CoefTableVw::tableFont() { return Font::standard(3); }

Layer* CoefTableVw::defaultApplicationLayer() {
  CoopLayer* a = CoopLayer::newFrom(CoopLayer::staticClass(), this);
  a->borderWidth(0);
  a->updateSelector(rt::sel<"writeResults">);
  if (stdBackground) a->insideColor(stdBackground);
  return a;
}

void CoefTableVw::drawPieces(const std::vector<coef_tables::Piece>& pieces) {
  Layer* app = applicationLayer();
  Font* font = tableFont();
  if (!app || !font) return;
  // Blackening the whole layer first removes the former table, so a list of pieces must hold
  // everything that is to be seen.
  if (stdBlack) app->fillWith(stdBlack);
  const int32_t m = font->widthOfM();
  const int32_t black = stdBlack ? stdBlack->colorIndex() : 0;
  for (const coef_tables::Piece& p : pieces) {
    SolidColor* ink = ink_color(p.ink);
    const auto n = int16_t(std::min<size_t>(p.text.size(), INT16_MAX));
    // A column is as wide as the letter M: with 8, column 14 lies at 112. Columns were counted in
    // characters, so the font must have a fixed width for the pieces to meet.
    app->textWriteLengthAtFontForegroundBackgroundRuleClipBy(p.text.c_str(), n, pt_make(p.column * m, p.y), font,
                                                             ink ? ink->colorIndex() : 0, black, app->rule(),
                                                             app->clipList());
  }
}

void CoefTableVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVw::updateBecause(sender, aspect);
  if (!sender || sender != config()) return;
  if (aspect == rt::Sel(rt::sel<"changed">) || aspect == rt::Sel(rt::sel<"activate">)) {
    // Filled before writing, because writeResults may return without drawing when there is no
    // data, and the old table would stay.
    if (Layer* app = applicationLayer())
      if (rt::Object* inside = insideColor(); inside && inside->isKindOf(DispObject::staticClass()))
        app->fillWith(static_cast<DispObject*>(inside));
    writeResults();
  } else if (aspect == rt::Sel(rt::sel<"numPrec:">) && redrawsOnPrec()) {
    // No fill is needed first: when there is data, drawPieces blackens the layer itself.
    writeResults();
  }
}

int32_t CoefTableVw::configPrec() const {
  rt::Object* c = config();
  return c && c->respondsTo(rt::sel<"numPrec">) ? int32_t(c->perform(rt::sel<"numPrec">).integer()) : 3;
}

Menu1* CoefTableVw::tableMenu(bool withCopy) {
  const std::string title = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* root = menuEntry(title.c_str(), rt::sel<"menuSelection:">, this);
  // Each view with this menu supplies its own list by selector, and the cast requires an OrdCltn.
  auto* formats = static_cast<rt::OrdCltn*>(perform(rt::sel<"formatMenuCltn">).obj());
  root->append(withChildren(menuEntry("Value Format", rt::Sel(), nullptr), formats));
  if (withCopy) root->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  root->append(withChildren(menuEntry("Window Control", rt::Sel(), nullptr), windowControlMenuCltn()));
  return root;
}

void CoefTableVw::precFromUser() {
  NumField* field = NumField::descrSTRNumberMinMax("precision", configPrec(), 0.0, 25.0);
  const PT bottom = outsideBottomCenter();
  field->outsideOrigin(pt_make(pt_x(bottom) - field->outsideWidth() / 2, pt_y(bottom)));
  EventQ::flush();
  field->edit();
  const int32_t v = field->asInt();
  // Escape or INT32_MAX leaves the precision alone. A new number comes back as the configuration's
  // "numPrec:" message, on which updateBecause can redraw the table.
  if (!field->wasEscaped() && v != INT32_MAX && config()) config()->perform(rt::sel<"numPrec:">, v);
  field->free();
}

namespace {

rt::OrdCltn* prec_menu(CoefTableVw* v, int32_t prec) {
  auto* list = rt::make<rt::OrdCltn>();
  char text[32];
  // The longest int has 11 characters, which with the 20 of fixed text and the end mark exactly
  // fill the 32 bytes.
  std::snprintf(text, sizeof text, "Decimal Places: %2d ...", prec);
  list->add(static_cast<Menu*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, rt::sel<"numPrecFromUser">, v)));
  return list;
}

}  // namespace

// ---- Zernike

ZernVwCfg* ZernVw::zernConfig() const {
  return config() && config()->isKindOf(ZernVwCfg::staticClass()) ? static_cast<ZernVwCfg*>(config()) : nullptr;
}

rt::Object* ZernVw::defaultPrintPanel() { return PrintPanel::create(DataPrintPanel::staticClass()); }

int32_t ZernVw::anyDataToPrint() { return client_flag(client(), rt::sel<"dataValid">); }

rt::OrdCltn* ZernVw::formatMenuCltn() { return prec_menu(this, configPrec()); }
rt::OrdCltn* SeidVw::formatMenuCltn() { return prec_menu(this, configPrec()); }

double ZernVw::wavesFactor() {
  rt::Object* c = client();
  // Whatever the client can't supply, converter or units, makes the factor 1, and the numbers are
  // shown as stored.
  if (!c || !c->respondsTo(rt::sel<"heightUnitsConverter">) || !c->respondsTo(rt::sel<"heightUnits">)) return 1.0;
  rt::Object* conv = c->perform(rt::sel<"heightUnitsConverter">).obj();
  const auto units = int32_t(c->perform(rt::sel<"heightUnits">).integer());
  if (units == coef_tables::kWavesUnit) return 1.0;
  if (!conv || !conv->respondsTo(rt::sel<"convert:from:to:">)) return 1.0;
  // One unit is converted and the result multiplies every value: if it equals 2 waves, a
  // coefficient of 0.25 prints as 0.500 with 3 decimals.
  return conv->perform(rt::sel<"convert:from:to:">, 1.0, units, coef_tables::kWavesUnit).dbl();
}

CoefTableVw* ZernVw::writeResults() {
  ZernVwCfg* c = zernConfig();
  if (!c || !c->active()) return this;
  if (c->dataValid()) {
    printTo(nullptr);
  } else if (Font* font = tableFont()) {
    drawPieces(coef_tables::zernike_waiting_pieces(font->height()));
  }
  return this;
}

ZernVw* ZernVw::printTo(FILE* file) {
  ZernVwCfg* c = zernConfig();
  const auto* r = c ? static_cast<const zernikeInfo*>(c->zernikeInfoPtr()) : nullptr;
  if (!r) return this;
  const double factor = wavesFactor();
  // Without a file the table is drawn in the window; with one, it is written in the layout last
  // put in printFormat_, so callers set that first.
  if (!file) {
    Font* font = tableFont();
    const std::vector<coef_tables::Piece> pieces =
        coef_tables::zernike_pieces(*r, factor, c->numPrec(), font ? font->height() : 0);
    // An unlisted number of terms gives no pieces, and drawing an empty list would black out the
    // layer.
    if (!pieces.empty()) drawPieces(pieces);
    return this;
  }
  const std::string text = coef_tables::zernike_text(*r, factor, c->numPrec(), printFormat_);
  std::fwrite(text.data(), 1, text.size(), file);
  return this;
}

rt::CharString* ZernVw::printDataToWithHeaderUseDialog(rt::CharString* path, int32_t, int32_t dialog) {
  if (!anyDataToPrint()) return message(" There is no data to print. ");
  PrintTarget target;
  if (rt::CharString* failed = print_target_open(path, &target)) return failed;
  auto* panel = printPanel() && printPanel()->isKindOf(StdPrintPanel::staticClass())
                    ? static_cast<StdPrintPanel*>(printPanel())
                    : nullptr;
  printFormat_ = panel ? panel->dataFileFormat() : 0;
  printTo(target.file);
  // Closed before it is sent, so that the whole text is in the file; a failed close ends the job
  // with its message.
  if (rt::CharString* failed = print_target_close(&target)) return failed;
  // A target that isn't temporary is itself the result; a temporary one still has to be sent on.
  if (target.temporary && print_target_send(&target, dialog)) return message(" Unable to print the file. ");
  return nullptr;
}

rt::CharString* ZernVw::printToFileFormat(FILE* file, int32_t layout) {
  if (!anyDataToPrint()) return message(" There are no results to log. ");
  // The file is the caller's: it is written here but not closed.
  if (!file) return message(" Unable to write the file. ");
  printFormat_ = layout;
  printTo(file);
  return nullptr;
}

// ---- Seidel

CoefTableVw* SeidVw::writeResults() {
  StdVwCfg* c = config();
  if (!c || !c->active() || !client_flag(c, rt::sel<"dataValid">)) return this;
  const auto* r = static_cast<const seidelInfo*>(client_record(c, rt::sel<"seidelInfoPtr">));
  Font* font = tableFont();
  // The values go out as the record holds them, without the conversion wavesFactor makes for the
  // Zernike table.
  if (r && font) drawPieces(coef_tables::seidel_pieces(*r, configPrec(), font->height()));
  return this;
}

// ---- MTF

CoefTableVw* MtfTableVw::writeResults() {
  StdVwCfg* c = config();
  if (!c || !c->active()) return this;
  rt::Object* cell = client();
  rt::Object* source = cell && cell->respondsTo(rt::sel<"dataSource">) ? cell->perform(rt::sel<"dataSource">).obj() : nullptr;
  // A null source counts as no data, so past this line source can be used, as the cutoff lambda
  // does.
  if (!client_flag(source, rt::sel<"dataValid">)) return this;
  const auto* values = static_cast<const double*>(client_record(source, rt::sel<"mtfInfo">));
  Font* font = tableFont();
  if (!values || !font) return this;
  // A source without a cutoff gives HUGE_VAL, the mark mtf_pieces takes for unknown.
  auto cutoff = [source](rt::Sel op) { return source->respondsTo(op) ? source->perform(op).dbl() : HUGE_VAL; };
  drawPieces(coef_tables::mtf_pieces(values, cutoff(rt::sel<"cutoffFreqSpatial">), cutoff(rt::sel<"cutoffFreqAngular">),
                                     font->height()));
  return this;
}
