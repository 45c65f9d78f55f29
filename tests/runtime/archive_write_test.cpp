// Writing the text archive: the records, their numbering and every token, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "runtime/archive/archive_numbers.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/id_array.h"
#include "runtime/obj_graph.h"
#include "runtime/ord_cltn.h"
#include "support/rt_errors.h"
#include "test_classes.h"

namespace archive_write_test {

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

}  // namespace

TEST(ArchiveWrite, ARootWithoutReferencesIsTheHeaderAndOneRecord) {
  auto* c = rt::make<Circle>();
  c->radius(2.5)->kind(3);
  EXPECT_EQ(rt::archive_text(c), "#AsciiFiler i3 \n0 #Circle i3 d2.5 \n");
  EXPECT_EQ(rt::archive_text(nullptr), "#AsciiFiler i3 \n");
  c->free();
}

TEST(ArchiveWrite, RecordsAreNumberedBreadthFirstAndAnArrayWritesItsElements) {
  auto* h = rt::make<Holder>();
  h->label_ = rt::make<rt::CharString>("a");
  h->any_ = rt::make<rt::CharString>("b");
  h->array_ = rt::make<rt::IdArray>(2);
  h->array_->atPut(0, rt::make<rt::CharString>("c"));
  h->array_->atPut(1, rt::make<rt::CharString>("d"));
  EXPECT_EQ(rt::archive_text(h),
            "#AsciiFiler i3 \n"
            "0 #Holder @2 @3 @4 \n"
            "0 #CharString i1 *1\"a \n"
            "0 #CharString i1 *1\"b \n"
            "2 #IdArray i2 $0 @5 @6 \n"
            "0 #CharString i1 *1\"c \n"
            "0 #CharString i1 *1\"d \n");
  destroy_graph(h);
}

TEST(ArchiveWrite, EveryKindOfFieldWritesItsToken) {
  auto* p = rt::make<Probe>();
  p->c_ = -1;
  p->uc_ = 200;
  p->s_ = -2;
  p->us_ = 65535;
  p->i_ = -3;
  p->ui_ = 0xFFFFFFFFu;
  p->l_ = 7;
  p->hidden_ = 99;  // '!': never written
  p->f_ = 0.1f;  // "%.8g" of the float as a double
  p->d_ = HUGE_VAL;
  p->e_ = 0.5;
  p->arr_[0] = 1;
  p->arr_[1] = 2;
  p->arr_[2] = 3;
  p->pt_ = {4, 5};
  // Nil references, null texts, a nil class and null pointers.
  EXPECT_EQ(lines(rt::archive_text(p))[1],
            "0 #Probe @0 @0 *0 *0 #0 @0 c255 c200 s-2 s65535 i-3 i-1 l7 f0.1 d1.7976931348623157e+308 e0.5 "
            "i1 i2 i3 i4 i5 $0 $0 ");

  // Texts are raw bytes behind their count; operation names are texts; classes by name or record.
  p->text_.assign("a \"b\"\nc d");
  p->op_ = rt::sel<"update:because:">;
  p->cls_ = rt::CharString::staticClass();
  p->clsRec_ = rt::OrdCltn::staticClass();
  p->d_ = -HUGE_VAL;
  p->e_ = std::nan("");
  double big = std::numeric_limits<double>::max();
  std::string text = rt::archive_text(p);
  EXPECT_NE(text.find("@0 @0 *9\"a \"b\"\nc d *15\"update:because: #CharString @2 "), std::string::npos) << text;
  EXPECT_NE(text.find(" d-1.7976931348623157e+308 enan "), std::string::npos) << text;
  EXPECT_EQ(lines(text).back(), "0 #_OrdCltn ");
  p->d_ = big;  // the largest double is written as infinity is
  EXPECT_NE(rt::archive_text(p).find(" d1.7976931348623157e+308 "), std::string::npos);
  p->d_ = std::nan("");
  EXPECT_NE(rt::archive_text(p).find(" dnan "), std::string::npos);
  // Precisions 8, 17 and 32, each one digit short of changing these values' texts.
  p->f_ = 1.2345678f;
  p->d_ = 1.0 / 3.0;
  p->e_ = 0.1;
  text = rt::archive_text(p);
  EXPECT_NE(text.find(" f1.2345678 d0.33333333333333331 e0.10000000000000000555111512312578 "), std::string::npos)
      << text;
  p->free();
}

// Numbers in a pointer record are written with the precisions of the fields.
TEST(ArchiveWrite, PointerRecordNumbersKeepTheirPrecision) {
  auto* a = rt::make<Probe>();
  ASSERT_TRUE(a->block_.make("fde", 1));
  auto* bytes = static_cast<unsigned char*>(a->block_.data());
  const float f = 1.2345678f;
  const double d = 1.0 / 3.0, e = 0.1;
  std::memcpy(bytes, &f, 4);
  std::memcpy(bytes + 8, &d, 8);  // doubles align on 8 bytes
  std::memcpy(bytes + 16, &e, 8);
  a->registers_ = &a->block_;
  std::vector<std::string> l = lines(rt::archive_text(a));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2], "1 #{fde f1.2345678 d0.33333333333333331 e0.10000000000000000555111512312578 ");
  a->registers_ = nullptr;
  a->free();
}

TEST(ArchiveWrite, SharedAndCyclicReferencesWriteOneRecordEach) {
  auto* a = rt::make<Probe>();
  auto* b = rt::make<Probe>();
  a->next_ = b;
  a->other_ = b;  // two fields, one record
  b->next_ = a;   // back to the root
  b->other_ = b;  // to itself
  std::vector<std::string> l = lines(rt::archive_text(a));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].substr(0, 18), "0 #Probe @2 @2 *0 ");
  EXPECT_EQ(l[2].substr(0, 18), "0 #Probe @1 @2 *0 ");
  a->free();
  b->free();
}

TEST(ArchiveWrite, PointerRecordsFollowTheirRegistration) {
  auto* a = rt::make<Probe>();
  auto* b = rt::make<Probe>();
  ASSERT_TRUE(a->block_.make("{ii}", 2));
  auto* pairs = static_cast<int32_t*>(a->block_.data());
  for (int32_t k = 0; k < 4; ++k) pairs[k] = k + 1;
  a->registers_ = &a->block_;  // registered before a's record is written
  a->next_ = b;
  std::vector<std::string> l = lines(rt::archive_text(a));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NE(l[1].find(" $2 $0 "), std::string::npos) << l[1];  // the block became record 2
  EXPECT_EQ(l[2], "2 #{{ii} i1 i2 i3 i4 ");
  a->registers_ = nullptr;
  b->registers_ = &a->block_;  // registered only when b, record 2, is written: too late for a
  l = lines(rt::archive_text(a));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NE(l[1].find(" $0 $0 "), std::string::npos) << l[1];
  EXPECT_EQ(l[3], "2 #{{ii} i1 i2 i3 i4 ");
  a->free();
  b->free();
}

TEST(ArchiveWrite, ObjectGraphListsReachableObjectsBreadthFirst) {
  auto* a = rt::make<Probe>();
  auto* b = rt::make<Probe>();
  auto* s = rt::make<rt::CharString>("s");
  a->next_ = b;
  b->next_ = a;
  b->other_ = s;
  EXPECT_EQ(rt::ObjGraph::reachable(a, true), (std::vector<rt::Object*>{a, b, s}));
  // Without unique, every reference is an entry, nil included; each object is walked once.
  EXPECT_EQ(rt::ObjGraph::reachable(a, false), (std::vector<rt::Object*>{a, b, nullptr, a, s}));
  rt::IdArray* list = a->asGraph(true);
  EXPECT_EQ(list->capacity(), 20u);
  EXPECT_EQ(list->at(2), s);
  EXPECT_EQ(list->at(3), nullptr);
  list->free();
  for (rt::Object* o : {static_cast<rt::Object*>(a), static_cast<rt::Object*>(b), static_cast<rt::Object*>(s)})
    o->free();
}

TEST(ArchiveWrite, NumbersAreWrittenAsPrintfDoesInTheCLocale) {
  // Whatever locale the program runs in.
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  std::string keep = saved ? saved : "C";
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  const double values[] = {0.0, -0.0, 1.0, 0.1, 2.5e-300, 4.9e-324, 123456789.123456789, 1e21, -7.25e-5,
                           1.0 / 3.0, 6.02214076e23, 65536.0};
  for (double v : values) {
    char want[64];
    std::setlocale(LC_NUMERIC, "C");
    std::snprintf(want, sizeof want, "%.17g", v);
    if (comma) std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::string got;
    rt::archive::append_general(got, v, 17);
    EXPECT_EQ(got, want);
    std::setlocale(LC_NUMERIC, "C");
    std::snprintf(want, sizeof want, "%.8g", static_cast<double>(static_cast<float>(v)));
    got.clear();
    rt::archive::append_general(got, static_cast<float>(v), 8);
    EXPECT_EQ(got, want);
  }
  std::setlocale(LC_NUMERIC, keep.c_str());
}

TEST(ArchiveWrite, StoreOnReplacesTheFileOnlyWhenTheWholeTextIsWritten) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("ts_archive_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "thing.app";
  { std::ofstream(file) << "old contents"; }
  auto* c = rt::make<Circle>();
  c->radius(1);
  EXPECT_TRUE(c->storeOn(file.c_str()));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "#AsciiFiler i3 \n0 #Circle i0 d1 \n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
  EXPECT_FALSE(c->storeOn((dir / "missing" / "x.app").c_str()));
  c->free();
  fs::remove_all(dir);
}

TEST(ArchiveWrite, ShowWritesTheRecordsWithoutTheHeader) {
  auto* c = rt::make<Circle>();
  FILE* f = std::tmpfile();
  rt::archive_show(c, f);
  std::rewind(f);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "0 #Circle i0 d0 \n");
  c->free();
}

TEST(ArchiveWrite, MisusedPointerRecordsAreReported) {
  RtErrors errors;
  auto* f = rt::make<rt::AsciiFiler>();
  int32_t block[4] = {};
  f->addPointerTOC(block, nullptr, 1);
  EXPECT_NE(errors.last().find("Filer: Bad pointer record 0x"), std::string::npos);
  EXPECT_NE(errors.last().find(": description = '(null)'; count = 1"), std::string::npos);
  f->addPointerTOC(block, "ii", 1);
  f->addPointerTOC(block, "i", 1);
  EXPECT_NE(errors.last().find("description changes from 'ii' to 'i'"), std::string::npos);
  f->addPointerTOC(block, "ii", 2);  // not written yet: takes the larger count
  size_t before = errors.count();
  f->addPointerTOC(block, "*", 1);  // a text pointer cannot be archived as a plain block
  EXPECT_EQ(errors.count(), before + 1);
  f->free();
  // Each message starts with the filer's mode, file and record; outside a write neither is known.
  for (const std::string& m : errors.messages()) EXPECT_EQ(m.rfind("Filer error <unknown> <unknown> at record 0:\n  Filer: ", 0), 0u) << m;

  // Once its record is written a block cannot grow; a count no larger is no change.
  errors.clear();
  auto* a = rt::make<Probe>();
  ASSERT_TRUE(a->block_.make("{ii}", 2));
  a->registers_ = &a->block_;
  f = rt::make<rt::AsciiFiler>();
  f->named("probe.app");
  f->archiveText(a);
  ASSERT_EQ(errors.count(), 0u);
  f->addPointerTOC(a->block_.data(), "{ii}", 2);
  f->addPointerTOC(a->block_.data(), "{ii}", 1);
  EXPECT_EQ(errors.count(), 0u);
  f->addPointerTOC(a->block_.data(), "{ii}", 3);
  ASSERT_EQ(errors.count(), 1u);
  EXPECT_EQ(errors.last().rfind("Filer error writing probe.app at record 2:\n  Filer: Pointer record 0x", 0), 0u)
      << errors.last();
  EXPECT_NE(errors.last().find(": count changes from 2 to 3"), std::string::npos) << errors.last();
  f->free();
  a->registers_ = nullptr;
  a->free();
}

}  // namespace archive_write_test
