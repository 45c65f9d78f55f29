// Writes the seed corpus of the masks, fiducials and marker file fuzz target with our own writer:
// a masks group with every shape kind, a figure in three lists and its test-mask copy on one
// shape; a fiducial collection of five groups; and a lone marker group.
//   mask_file_seeds <directory>
#include <cstdio>
#include <string>

#include "masks/mask_files.h"
#include "masks/mask_groups.h"

namespace {

// The setters return the object itself, so a figure is built in one expression.
Figure* figureOn(Geometric* g, int32_t filled) { return rt::make<Figure>()->geometric(g)->isFilled(filled); }

// geometric() is declared to return a base type, so the result is cast back to the Fiducial just
// made before number() can be called on it.
Fiducial* fiducial(Geometric* g, int32_t number) {
  auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(g));
  return f->number(number)->numDist(2.5f);
}

// The draw list takes the reference the caller got on making f, and the master list gets one of
// its own through shared(), so both lists hold the same figure rather than two copies.
void addTo(rt::OrdCltn* draw, rt::OrdCltn* master, Figure* f) {
  draw->add(f);
  master->add(f->shared());
}

// Frees root whether or not the write succeeded, so the caller must not touch root, or figures
// held only by it, after this call.
bool save(rt::Object* root, const std::string& path) {
  const bool ok = store_mask_file(root, path.c_str());
  if (!ok) std::fprintf(stderr, "mask_file_seeds: cannot write %s\n", path.c_str());
  root->free();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mask_file_seeds <directory>\n");
    return 2;
  }
  const std::string dir = argv[1];
  auto* masks = rt::make<MasksGroup>();
  Figure* ellipse = figureOn(ClosedCurve::ellipse(40, 25), 1);
  PointF at(12, -7);
  ellipse->translateTo(&at);
  addTo(masks->theDrawList(), masks->theMasterList(), ellipse);
  masks->theSelectionList()->add(ellipse->shared());
  rt::OrdCltn* outline = rt::make<rt::OrdCltn>();
  // The outline runs through (0, 0), (10, 4) and (20, 16): for xy = 2 the point is 2 * 10 and 2 *
  // 2 * 4.
  for (float xy : {0.0f, 1.0f, 2.0f}) outline->add(PointF::newXY(xy * 10, xy * xy * 4));
  addTo(masks->theDrawList(), masks->theMasterList(),
        figureOn(Geometric::createFrom(ClosedCurve::staticClass(), outline), 0));
  outline->free();
  Figure* square = figureOn(PolyGon::squareOfLength(8), 0);
  square->rotateBy(0.4f);
  addTo(masks->theDrawList(), masks->theMasterList(), square);
  addTo(masks->theDrawList(), masks->theMasterList(), figureOn(Crosshair::size(6), 1));
  // The test-mask figure is built on the same geometric as the ellipse, so an extra reference is
  // taken first, one for each of the two figures.
  ellipse->geometric()->shared();
  masks->theTstMaskList()->add(figureOn(ellipse->geometric(), 1));
  masks->tstDefined(1);
  bool ok = save(masks, dir + "/masks.mas");

  FidsGroupCltn* fids = FidsGroupCltn::withGroups(5);
  FidsGroup* primary = fids->getPrimaryFidsGroup();
  addTo(primary->theDrawList(), primary->theMasterList(), fiducial(ClosedCurve::circleOfRadius(3), 1));
  Crosshair* hidden = Crosshair::size(10);
  hidden->isVisible(0);
  addTo(primary->theDrawList(), primary->theMasterList(), fiducial(hidden, 2));
  FidsGroup* second = fids->getFidsGroupAt(2);
  addTo(second->theDrawList(), second->theMasterList(), fiducial(PolyGon::rectangle(4, 2), 3));
  // save() stands before && ok so that it still runs when an earlier file failed; with the
  // operands swapped, one failure would skip the remaining files.
  ok = save(fids, dir + "/fiducials.fid") && ok;

  auto* markers = rt::make<FidsGroup>();
  addTo(markers->theDrawList(), markers->theMasterList(), fiducial(Crosshair::size(12), 65000));
  addTo(markers->theDrawList(), markers->theMasterList(), fiducial(Crosshair::size(12), 65001));
  ok = save(markers, dir + "/markers.clm") && ok;
  return ok ? 0 : 1;
}
