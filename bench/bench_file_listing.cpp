// A file chooser over a directory of 40 000 files: reading and sorting the listing, narrowing it
// by a template, and turning to a page. Each has to stay well under what a user notices.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/file_types.h"
#include "toolkit/choosers/dir_listing.h"

namespace {

constexpr int kFiles = 40000;

// 40 000 files, every fourth an ASCII one and the rest binary data files, each beginning with its
// kind's first bytes; made once.
char gDir[] = "/tmp/ts_listing_XXXXXX";  // plain storage: still there when the exit hook runs

const std::string& bigDirectory() {
  static std::string dir = [] {
    std::string d = mkdtemp(gDir);
    for (int i = 0; i < kFiles; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/scan_%05d.%s", (i * 7919) % kFiles, i % 4 ? "dat" : "asc");
      int fd = ::open((d + name).c_str(), O_CREAT | O_WRONLY, 0600);
      if (fd < 0) continue;
      static const char kData[] = "\x88\x1B\x03\x71", kAscii[] = "Quor ASCII Data File - Format 2\n";
      const bool data = i % 4 != 0;
      if (::write(fd, data ? kData : kAscii, data ? 4 : sizeof kAscii - 1) < 0) std::abort();
      ::close(fd);
    }
    std::atexit([] {
      nftw(gDir, [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
           16, FTW_DEPTH | FTW_PHYS);
    });
    return d;
  }();
  return dir;
}

void BM_ReadListing(benchmark::State& state) {
  const std::string& dir = bigDirectory();
  fdlg::DirListing list;
  for (auto _ : state) {
    list.read(dir);
    benchmark::DoNotOptimize(list.size());
  }
  state.counters["entries"] = double(list.size());
}
BENCHMARK(BM_ReadListing)->Unit(benchmark::kMillisecond);

void BM_FilterListing(benchmark::State& state) {
  fdlg::DirListing list;
  list.read(bigDirectory());
  for (auto _ : state) benchmark::DoNotOptimize(list.files("scan_1*.dat"));
}
BENCHMARK(BM_FilterListing)->Unit(benchmark::kMillisecond);

// The data files of the listing, chosen by extension (what the choosers do unless told to verify)
// or by recognising each file from its first bytes.
void BM_DataFilesOfListing(benchmark::State& state) {
  const std::string& dir = bigDirectory();
  const bool verify = state.range(0) != 0;
  fdlg::DirListing list;
  size_t found = 0;
  for (auto _ : state) {
    list.read(dir);
    found = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list.isDirectory(i)) continue;
      const std::string name(list.name(i));
      found += verify ? ftype::typeForPath((dir + "/" + name).c_str()) == ftype::kData
                      : ftype::hasExtension(name.c_str(), ftype::kData);
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["data files"] = double(found);
}
BENCHMARK(BM_DataFilesOfListing)->Arg(0)->Arg(1)->ArgName("verify")->Unit(benchmark::kMillisecond);

// What a new template costs the user: a fresh listing, narrowed, and its last page shown.
void BM_RefreshToLastPage(benchmark::State& state) {
  const std::string& dir = bigDirectory();
  fdlg::DirListing list;
  for (auto _ : state) {
    list.read(dir);
    auto files = list.files("*.dat");
    fdlg::Pager pager(files.size(), 32);
    pager.show(pager.pageCount() - 1);
    benchmark::DoNotOptimize(list.name(files[pager.first()]));
  }
}
BENCHMARK(BM_RefreshToLastPage)->Unit(benchmark::kMillisecond);

}  // namespace
