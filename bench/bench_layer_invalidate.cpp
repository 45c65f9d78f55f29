// Layer invalidation and long scroll lists on a headless screen: many separate boxes invalidated
// and the clip lists recomputed once (what laying out a long list does), and a scroll list of N
// items laid out from its end and from its start again.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/ord_cltn.h"
#include "platform/present/headless_presenter.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/controls/scroll_list.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/geometry/rect_list.h"

namespace {

// One headless main window with the display over it and a plain base layer, for the whole run.
struct Screen {
  present::HeadlessPresenter presenter{800, 600};
  BorderLayer* root = nullptr;
  Screen() {
    present::set_presenter(&presenter);
    gp_initialize();
    GpRect r{0, 0, 400, 300};
    windowId* main = gp_createMain(&r);
    EventQ::initialize();
    currentMedium = Display::overWindow(main);
    root = rt::make<BorderLayer>();
    root->borderWidth(0);
    root->originExtent(0, pt_make(400, 300));
    baseLayer = root;
    root->show();
  }
};

Screen& screen() {
  static Screen* s = new Screen;
  return *s;
}

void BM_InvalidateSeparateBoxes(benchmark::State& state) {
  BorderLayer* root = screen().root;
  const int n = int(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      root->clipListInvalidate(RectList::node(pt_make((i * 37) % 380, (i * 20) % 30000), pt_make(100, 18)));
    benchmark::DoNotOptimize(root->clipList());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InvalidateSeparateBoxes)->Arg(1000)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ScrollListLayout(benchmark::State& state) {
  BorderLayer* root = screen().root;
  const int n = int(state.range(0));
  ScrollList* list = ScrollList::create(ScrollList::staticClass());
  list->attachTo(root);
  list->origin(pt_make(10, 10));
  list->extent(pt_make(150, 200));
  list->show();
  auto* model = rt::make<rt::OrdCltn>();
  for (int i = 0; i < n; ++i) {
    DropItem* d = DropItem::create(DropItem::staticClass());
    d->extent(pt_make(100, 18));
    d->setTitleSTR(std::to_string(i).c_str());
    model->add(d);
  }
  list->setList(model);
  for (auto _ : state) {
    list->layoutFromEnd();
    list->layoutFromStart();
  }
  state.SetItemsProcessed(state.iterations() * n);
  list->free();
  model->freeContents()->free();
}
BENCHMARK(BM_ScrollListLayout)->Arg(1500)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
