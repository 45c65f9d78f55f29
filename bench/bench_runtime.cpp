// The object run time: by-name dispatch against a plain virtual call, and writing and reading an
// archive of 100,000 small objects.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/obj_graph.h"
#include "runtime/ord_cltn.h"

// A small object for both halves of the benchmark: value() is reached directly and by name, and
// the three fields, one of them a reference to another node, are what the archive stores.
class BenchNode : public rt::Object {
  TS_OBJECT(BenchNode)
 public:
  bool sharable() const override { return true; }
  virtual int32_t value() const { return value_; }
  virtual void value(int32_t v) { value_ = v; }
  int32_t value_ = 0;
  double weight_ = 0;
  // Null in the first node of a chain. The node does not free it; destroy() takes down the whole
  // graph.
  BenchNode* previous_ = nullptr;
};
TS_CLASS(BenchNode, rt::Object, "#SSid@", rt::Archivable::yes, TS_FIELDS(value_, weight_, previous_),
         TS_OP("value", value), TS_OP("value:", value));

namespace {

void BM_VirtualCall(benchmark::State& state) {
  BenchNode* n = rt::make<BenchNode>();
  rt::Object* o = n;
  for (auto _ : state) {
    // Makes the compiler assume that the pointer may have changed, so it can neither resolve the
    // virtual call in advance nor move it out of the loop.
    benchmark::DoNotOptimize(o);
    benchmark::DoNotOptimize(static_cast<BenchNode*>(o)->value());
  }
  n->free();
}
BENCHMARK(BM_VirtualCall);

void BM_PerformByName(benchmark::State& state) {
  BenchNode* n = rt::make<BenchNode>();
  rt::Object* o = n;
  // Obtained before the loop, so that only the dispatch is timed.
  rt::Sel op = rt::sel<"value">;
  for (auto _ : state) {
    benchmark::DoNotOptimize(o);
    benchmark::DoNotOptimize(o->perform(op));
  }
  n->free();
}
BENCHMARK(BM_PerformByName);

void BM_PerformByNameOneArgument(benchmark::State& state) {
  BenchNode* n = rt::make<BenchNode>();
  rt::Object* o = n;
  rt::Sel op = rt::sel<"value:">;
  int32_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(o);
    benchmark::DoNotOptimize(o->perform(op, ++v));
  }
  n->free();
}
BENCHMARK(BM_PerformByNameOneArgument);

void BM_RespondsTo(benchmark::State& state) {
  BenchNode* n = rt::make<BenchNode>();
  // BenchNode itself registers only "value" and "value:", so its own list cannot answer this
  // question.
  rt::Sel op = rt::sel<"addDependent:">;
  for (auto _ : state) benchmark::DoNotOptimize(n->respondsTo(op));
  n->free();
}
BENCHMARK(BM_RespondsTo);

// 100,000 nodes in a collection, each referring to the one before it (so every node is referred
// to twice and read back shared).
rt::OrdCltn* make_nodes(int n) {
  auto* list = rt::make<rt::OrdCltn>();
  BenchNode* previous = nullptr;
  for (int i = 0; i < n; ++i) {
    auto* node = rt::make<BenchNode>();
    node->value_ = i;
    // Quarters are exact in binary: node 3 holds 0.75 without rounding.
    node->weight_ = i * 0.25;
    node->previous_ = previous;
    list->add(node);
    previous = node;
  }
  return list;
}

void destroy(rt::Object* root) {
  // A node is held both by the list and by the node after it, so the graph is taken down from one
  // collected set of objects instead of by following each reference.
  for (rt::Object* o : rt::ObjGraph::reachable(root, true)) rt::destroy_now(o);
}

void BM_ArchiveWrite(benchmark::State& state) {
  rt::OrdCltn* list = make_nodes(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = rt::archive_text(list);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // The list does not change between iterations, so the size of the last text stands for each of
  // them.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["objects"] = static_cast<double>(state.range(0));
  destroy(list);
}
BENCHMARK(BM_ArchiveWrite)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state) {
  rt::OrdCltn* list = make_nodes(static_cast<int>(state.range(0)));
  std::string text = rt::archive_text(list);
  // The source nodes go before the timing starts; reading needs the text alone.
  destroy(list);
  for (auto _ : state) {
    rt::ReadResult r = rt::archive_read_bytes(text);
    if (!r.root) state.SkipWithError(r.error.c_str());
    // Each read builds a whole new graph. It is destroyed so that memory does not grow with the
    // iterations, and off the clock so that only reading counts.
    state.PauseTiming();
    destroy(r.root);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ArchiveRead)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
