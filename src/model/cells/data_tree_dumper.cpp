/*
 * Collects the description lines of a cell tree in one list and then writes them to an open file.
 * The root cell gets the dumper itself along with the list, so that the walk can come back here to
 * have a cell classified and its line formatted. Classifying goes from the name of a cell's
 * configuration class, through a fixed table, to a component and an operation. The format code is
 * the only state and has to be set before the dump starts, since the heading and the lines both
 * depend on it.
 */
#include "model/cells/data_tree_dumper.h"

#include <cstring>
#include <string>

#include "model/cells/cell_text.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(DataTreeDumper, rt::Object, "#SSi", rt::Archivable::yes, TS_FIELDS(formatCode_),
         TS_OP("formatCode:", formatCode), TS_OP("formatCode", formatCode),
         TS_OP("formatColumnHeadingsTextTsv", formatColumnHeadingsTextTsv));

namespace {

// One row maps a configuration class name to the texts reported for it. A null operation matters
// for item classes, whose operation depends on the single cell and not on its class.
struct CellType {
  const char* config;
  const char* component;
  const char* operation;  // null: the operation comes from the cell
};

constexpr CellType kCellTypes[] = {
    {"ActVwCfg", "Button", nullptr},
    {"AnnotVwCfg", "Annotation", nullptr},
    {"BoolVwCfg", "Boolean Box", nullptr},
    {"ExecVwCfg", "Button", nullptr},
    {"IsoCntrlCfg", "List Box", nullptr},
    {"NumVwCfg", "Number Box", nullptr},
    {"UNumVwCfg", "Number Box", nullptr},
    {"AccNumVwCfg", "Number Box", nullptr},
    {"AnNumVwCfg", "Number Box", nullptr},
    {"AreaNumVwCfg", "Number Box", nullptr},
    {"InvAngNumVwCfg", "Number Box", nullptr},
    {"InvAreaNumVwCfg", "Number Box", nullptr},
    {"LnNumVwCfg", "Number Box", nullptr},
    {"HtNumVwCfg", "Number Box", nullptr},
    {"LtNumVwCfg", "Number Box", nullptr},
    {"SfNumVwCfg", "Number Box", nullptr},
    {"SlNumVwCfg", "Number Box", nullptr},
    {"VelNumVwCfg", "Number Box", nullptr},
    {"VoNumVwCfg", "Number Box", nullptr},
    {"PassFailVwCfg", "Pass/Fail Box", nullptr},
    {"ScriptVwCfg", "Button", nullptr},
    {"SelVwCfg", "List Box", nullptr},
    {"StrVwCfg", "Text Box", nullptr},
    {"FName1VwCfg", "Filename Box", nullptr},
    {"FNameVwCfg", "Filename Box", nullptr},
    {"SerNumVwCfg", "Text Box", nullptr},
    {"SurfCtlCfg", "Selection Box", nullptr},
    {"SurfVwCfg", "List Box", nullptr},
    {"TimeVwCfg", "Time Box", nullptr},
    {"MtfTableVwCfg", "MTF Table", "Output Graphic"},
    {"D2PlotVwCfg", "X-Y Plot", "Output Graphic"},
    {"CCPlotVwCfg", "Control Chart", "Output Graphic"},
    {"D3PlotVwCfg", "3D Plot", "Output Graphic"},
    {"FcPlotVwCfg", "Filled Plot", "Output Graphic"},
    {"ObPlotVwCfg", "Oblique Plot", "Output Graphic"},
    {"SdPlotVwCfg", "Solid Plot", "Output Graphic"},
    {"SlcPlotVwCfg", "Slice Plot", "Output Graphic"},
    {"SeidVwCfg", "Seidel Table", "Output"},
    {"StatsVwCfg", "Statistics Table", "Output"},
    {"AdvTxtStatsVwCfg", "Statistics Table", "Output"},
    {"ProcStatsVwCfg", "Statistics Table", "Output"},
    {"SlcStatsVwCfg", "Statistics Table", "Output"},
    {"ZernVwCfg", "Zernike Table", "Output"},
};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(sizeof(kCellTypes) / sizeof(kCellTypes[0]) == 43);

// Texts go into the XML blocks escaped, so that a label holding '<' or '&' keeps the file
// well-formed.
std::string xml_escaped(const char* text) {
  // Each source character is looked at once, so the ampersand that starts an inserted entity is
  // not escaped again. For example, the three characters of R&D become seven.
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += *p; break;
    }
  }
  return out;
}

// Builds the operation from the first letter of the cell's identifier and its read-only state. An
// identifier starting with P on a read-only cell gives "Output Control"; an empty one gives "Input
// Unknown". B answers at once, because a button has no direction.
std::string operation_from_cell(rt::Object* cell) {
  std::string ident = cells::text_of(cell, "identSTR");
  const char* group = "Unknown";
  switch (ident.empty() ? 0 : ident[0]) {
    case 'B': return "Invoke";
    case 'P': group = "Control"; break;
    case 'A': group = "Attribute"; break;
    case 'D': group = "Result"; break;
    default: break;
  }
  // A cell that does not implement readOnly counts as an input.
  bool readOnly = cell->respondsTo(rt::sel<"readOnly">) && cell->perform(rt::sel<"readOnly">).integer() != 0;
  return std::string(readOnly ? "Output " : "Input ") + group;
}

}  // namespace

DataTreeDumper* DataTreeDumper::formatCode(int32_t code) {
  formatCode_ = code;
  return this;
}

// The file stays open for the caller, and the answer is nil in every case. A null root, or one
// that is neither kind of cell, adds no lines, which leaves just the heading under code 0.
rt::Object* DataTreeDumper::dumpBeginningAt(rt::Object* root, FILE* file) {
  rt::OrdCltn* list = rt::make<rt::OrdCltn>();
  if (formatCode_ == 0) {
    rt::CharString* h = formatColumnHeadingsTextTsv();
    // The heading text already ends in a newline, so a blank line follows it in the file.
    fprintf(file, "%s\n", h->str());
    h->free();
  }
  if (root && root->isKindOf(DataCell::staticClass()))
    static_cast<DataCell*>(root)->addDataTreeDescrToCltn(list, nullptr, nullptr, this);
  else if (root && root->isKindOf(ParamCell::staticClass()))
    static_cast<ParamCell*>(root)->addDataTreeDescrToCltn(list, nullptr, nullptr, this);
  // The lines go through "%s" because labels may hold percent signs, which must not be read as
  // formats.
  for (uint32_t i = 0; i < list->size(); ++i)
    fprintf(file, "%s", static_cast<rt::CharString*>(list->at(static_cast<int>(i)))->str());
  cells::free_lines(list);
  return nullptr;
}

// The columns stand in the same order as in formatCellDescr; change both together. The caller
// frees the text.
rt::CharString* DataTreeDumper::formatColumnHeadingsTextTsv() {
  return rt::CharString::sprintf("%s\t%s\t%s\t%s\t%s\n", "Process Node", "Category", "Component", "Operation", "Name");
}

// Both texts are filled in place. What the caller put into operation stays unless a table row
// replaces it, and a preset component stays only when no configuration class is found.
DataTreeDumper* DataTreeDumper::getCellTypeInfo(rt::Object* cell, rt::CharString* component,
                                                rt::CharString* operation) {
  if (!cell || !component || !operation) return this;
  const rt::Class* cc = nullptr;
  // The test is for the exact class: plain parameter and data cells are not asked for a
  // configuration class, while cells of derived classes are.
  if (!cell->isMemberOf(ParamCell::staticClass()) && !cell->isMemberOf(DataCell::staticClass()) &&
      cell->respondsTo(rt::sel<"configClass">))
    cc = cell->perform(rt::sel<"configClass">).cls();
  if (cc) {
    // Stays when the class has no row in the table. As the text is then not empty, the fallback to
    // the cell's own name below does not apply.
    component->assignSTR("UNKNOWN");
    for (const CellType& row : kCellTypes) {
      if (strcmp(row.config, cc->name()) != 0) continue;
      component->assignSTR(row.component);
      // For a class derived from ItemVwCfg the cell decides the operation, even if its row holds
      // one.
      const rt::Class* item = rt::class_named("ItemVwCfg");
      if (item && cc->isSubclassOf(item))
        operation->assignSTR(operation_from_cell(cell).c_str());
      else if (row.operation)
        operation->assignSTR(row.operation);
      break;
    }
  }
  if (component->length() == 0) component->assignSTR(cell->name());
  if (operation->length() == 0) operation->assignSTR("Unknown");
  return this;
}

rt::CharString* DataTreeDumper::formatCellDescr(rt::CharString* node, rt::CharString* category,
                                                rt::CharString* component, rt::CharString* operation,
                                                rt::CharString* name) {
  // A null text becomes an empty column, so a record has five fields in either format.
  auto t = [](rt::CharString* s) { return s ? s->str() : ""; };
  if (formatCode_ == 1) {
    return rt::CharString::sprintf(
        "<DataCell>\n  <ProcessNode>%s</ProcessNode>\n  <Category>%s</Category>\n  <Component>%s</Component>\n"
        "  <Operation>%s</Operation>\n  <Name>%s</Name>\n</DataCell>\n",
        xml_escaped(t(node)).c_str(), xml_escaped(t(category)).c_str(), xml_escaped(t(component)).c_str(),
        xml_escaped(t(operation)).c_str(), xml_escaped(t(name)).c_str());
  }
  return rt::CharString::sprintf("%s\t%s\t%s\t%s\t%s\n", t(node), t(category), t(component), t(operation), t(name));
}
