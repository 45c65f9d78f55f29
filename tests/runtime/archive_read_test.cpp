// Reading the text archive back: references, cycles, shares and wake-up restored, and every
// damaged or hostile file turned into a load error without a crash or a leak.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>

#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/id_array.h"
#include "runtime/int_ord_cltn.h"
#include "runtime/ord_cltn.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "test_classes.h"

namespace archive_read_test {

namespace {

rt::ReadResult read(const std::string& text) { return rt::archive_read_bytes(text, "test.app"); }

template <class T>
T* read_as(const std::string& text) {
  rt::ReadResult r = read(text);
  EXPECT_EQ(r.error, "");
  T* o = r.root ? r.root->template is<T>() ? static_cast<T*>(r.root) : nullptr : nullptr;
  EXPECT_NE(o, nullptr) << text;
  return o;
}

}  // namespace

TEST(ArchiveRead, AGraphReadsBackWithItsReferencesSharesAndWakeUp) {
  auto* a = rt::make<Probe>();
  auto* b = rt::make<Probe>();
  auto* p = rt::make<Probe>();
  auto* list = rt::make<rt::OrdCltn>();
  auto* ints = rt::make<rt::IntOrdCltn>();
  a->next_ = p;
  a->other_ = b;
  b->next_ = p;
  b->other_ = p;  // p: three references
  p->next_ = a;   // a cycle back to the root
  p->other_ = list;
  list->add(rt::make<rt::CharString>("first"))->add(ints)->add(a);
  ints->addInt(-4)->addInt(40);
  a->text_.assign("with \"quotes\"\nand a line feed\r\nand more");
  a->op_ = rt::sel<"update:because:">;
  a->cls_ = Circle::staticClass();
  a->clsRec_ = rt::OrdCltn::staticClass();
  a->c_ = -5;
  a->uc_ = 250;
  a->s_ = -300;
  a->us_ = 60000;
  a->i_ = INT32_MIN;
  a->ui_ = 4000000000u;
  a->l_ = 123456;
  a->hidden_ = 77;
  a->f_ = 1.5f;
  a->d_ = 0.1;
  a->e_ = -HUGE_VAL;
  b->d_ = std::nan("");
  b->f_ = std::numeric_limits<float>::denorm_min();
  p->d_ = 4.9e-324;
  a->arr_[1] = -9;
  a->pt_ = {-1, 1};
  ASSERT_TRUE(a->block_.make("{ii}", 2));
  static_cast<int32_t*>(a->block_.data())[3] = 44;
  a->registers_ = &a->block_;
  p->wantsCompletion_ = true;
  std::string text = rt::archive_text(a);
  a->registers_ = nullptr;
  p->wantsCompletion_ = false;
  EXPECT_EQ(p->completed_, 1);  // told when the file was written
  destroy_graph(a);

  auto* ra = read_as<Probe>(text);
  ASSERT_NE(ra, nullptr);
  auto* rp = ra->next_;
  auto* rb = static_cast<Probe*>(ra->other_);
  ASSERT_TRUE(rb && rb->is<Probe>());
  EXPECT_EQ(rb->next_, rp);
  EXPECT_EQ(rb->other_, rp);
  EXPECT_EQ(rp->next_, ra);
  // Each reference owns a share, the caller's included.
  EXPECT_EQ(rp->shareCountAtAwake_, 3u);
  EXPECT_EQ(ra->shareCountAtAwake_, 3u);  // the caller, p and the list
  EXPECT_EQ(rb->shareCountAtAwake_, 1u);
  for (Probe* o : {ra, rb, rp}) EXPECT_EQ(o->awakened_, 1);
  EXPECT_EQ(rp->completed_, 0);
  EXPECT_STREQ(ra->text_.c_str(), "with \"quotes\"\nand a line feed\r\nand more");
  EXPECT_EQ(ra->op_, rt::sel<"update:because:">);
  EXPECT_EQ(ra->cls_, Circle::staticClass());
  EXPECT_EQ(ra->clsRec_, rt::OrdCltn::staticClass());
  EXPECT_EQ(ra->c_, -5);
  EXPECT_EQ(ra->uc_, 250);
  EXPECT_EQ(ra->s_, -300);
  EXPECT_EQ(ra->us_, 60000);
  EXPECT_EQ(ra->i_, INT32_MIN);
  EXPECT_EQ(ra->ui_, 4000000000u);
  EXPECT_EQ(ra->l_, 123456);
  EXPECT_EQ(ra->hidden_, 0);  // never archived
  EXPECT_EQ(ra->f_, 1.5f);
  EXPECT_EQ(ra->d_, 0.1);
  EXPECT_EQ(ra->e_, -HUGE_VAL);
  EXPECT_TRUE(std::isnan(rb->d_));
  EXPECT_EQ(rb->f_, std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(rp->d_, 4.9e-324);
  EXPECT_EQ(ra->arr_[1], -9);
  EXPECT_EQ(ra->pt_.x, -1);
  EXPECT_EQ(ra->pt_.y, 1);
  ASSERT_TRUE(ra->block_.is("{ii}", 2));
  EXPECT_EQ(static_cast<int32_t*>(ra->block_.data())[3], 44);
  auto* rl = static_cast<rt::OrdCltn*>(rp->other_);
  ASSERT_EQ(rl->size(), 3u);
  EXPECT_STREQ(static_cast<rt::CharString*>(rl->at(0))->str(), "first");
  auto* ri = static_cast<rt::IntOrdCltn*>(rl->at(1));
  EXPECT_EQ(ri->intAt(1), 40);
  EXPECT_EQ(rl->at(2), ra);
  // Written again, the graph gives the same text.
  ra->registers_ = &ra->block_;
  EXPECT_EQ(rt::archive_text(ra), text);
  destroy_graph(ra);
}

// A field naming its own object (a layer is its own controller) owns no share of it, read from a
// file as in a deep copy: the one free of its owner ends it.
TEST(ArchiveRead, AnObjectNamingItselfTakesNoShareOfItself) {
  auto* a = rt::make<Probe>();
  a->other_ = a;
  auto* list = rt::make<rt::OrdCltn>();
  list->add(a);
  for (bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "read from a file" : "deep-copied");
    rt::Object* copy = fromFile ? read(rt::archive_text(list)).root : list->deepCopy();
    ASSERT_TRUE(copy && copy->is<rt::OrdCltn>());
    auto* back = static_cast<rt::OrdCltn*>(copy);
    ASSERT_EQ(back->size(), 1u);
    auto* b = static_cast<Probe*>(back->at(0));
    back->free();
    EXPECT_EQ(b->other_, b);
    EXPECT_EQ(b->shareCount(), 1u);
    const int before = Probe::terminated;
    b->free();
    EXPECT_EQ(Probe::terminated, before + 1);
  }
  list->free();
  a->free();
}

#define H3 "#AsciiFiler i3 \n"

// An owner that lets go of a record while the graph wakes (a bitmap its image record): the record
// is not woken after it was freed; in an optimised build that was a read of freed memory.
TEST(ArchiveRead, ARecordLetGoWhileTheGraphWakesIsNotWokenAfter) {
  auto* owner = rt::make<Probe>();
  owner->i_ = 88;
  owner->other_ = rt::make<Probe>();
  const std::string text = rt::archive_text(owner);
  destroy_graph(owner);
  Probe::wokenAfterRelease = 0;
  const int terminated = Probe::terminated;
  auto* back = read_as<Probe>(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Probe::wokenAfterRelease, 0);
  EXPECT_EQ(back->other_, nullptr);
  EXPECT_EQ(Probe::terminated, terminated + 1) << "the record let go is gone";
  destroy_graph(back);
}

TEST(ArchiveRead, AcceptedVariantsOfTheFormat) {
  // A file without its header line is version 0 and starts with its records.
  auto* c = read_as<Circle>("0 #Circle i4 d1.25 \n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind(), 4);
  EXPECT_EQ(c->radius(), 1.25);
  c->free();
  // An integer field takes a byte or 16-bit token; infinities in the system's old spellings.
  c = read_as<Circle>("#AsciiFiler i3 \n0 #Circle c5 d1.#INF \n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind(), 5);
  EXPECT_EQ(c->radius(), HUGE_VAL);
  c->free();
  c = read_as<Circle>("#AsciiFiler i3 \n0 #Circle s-5 d-1.#INF \n");
  EXPECT_EQ(c->kind(), -5);
  EXPECT_EQ(c->radius(), -HUGE_VAL);
  c->free();
  // A number token may hold 80 characters.
  c = read_as<Circle>("#AsciiFiler i3 \n0 #Circle i0 d1." + std::string(78, '0') + " \n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->radius(), 1.0);
  c->free();
  c = read_as<Circle>("#AsciiFiler i3 \n0 #Circle i0 d-nan \n");
  EXPECT_TRUE(std::isnan(c->radius()));
  c->free();
  // A float beyond a float's range reads as an infinity.
  auto* p = read_as<Probe>(H3 "0 #Probe @0 @0 *0 *0 #0 @0 c0 c0 s0 s0 i0 i0 l0 f-1e300 d0 e0 i0 i0 i0 i0 i0 $0 $0 \n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->f_, -HUGE_VALF);
  p->free();
  // The largest float as files write it, and values that round to it or beyond, as the
  // processor's nearest rounding gives them (numpy.float32 of the same texts).
  const struct {
    const char* text;
    float want;
  } floats[] = {{"3.4028235e+38", FLT_MAX},           {"-3.4028235e+38", -FLT_MAX},
                {"3.4028235677973362e+38", FLT_MAX},  {"3.4028235677973366e+38", HUGE_VALF},
                {"3.5e+38", HUGE_VALF},               {"3.4028234e+38", 3.4028234e+38f}};
  for (const auto& f : floats) {
    const std::string text = std::string(H3 "0 #Probe @0 @0 *0 *0 #0 @0 c0 c0 s0 s0 i0 i0 l0 f") + f.text +
                             " d0 e0 i0 i0 i0 i0 i0 $0 $0 \n";
    p = read_as<Probe>(text.c_str());
    ASSERT_NE(p, nullptr) << f.text;
    EXPECT_EQ(p->f_, f.want) << f.text;
    p->free();
  }
  // Line ends converted to CR LF on the way still read, and so do the blanks and tabs an editor
  // leaves at the end of a line or on a line of its own.
  c = read_as<Circle>("#AsciiFiler i3 \r\n0 #Circle i2 d3 \r\n");
  EXPECT_EQ(c->kind(), 2);
  c->free();
  c = read_as<Circle>("#AsciiFiler i3   \n0 #Circle i2 d3  \t \n   \n\t\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind(), 2);
  EXPECT_EQ(c->radius(), 3);
  c->free();
  // A null text and an empty one stay apart; a reference 0 is nil.
  auto* s = read_as<rt::CharString>("#AsciiFiler i3 \n0 #CharString i0 *0 \n");
  EXPECT_STREQ(s->str(), "");
  s->free();
  auto* h = read_as<Holder>(
      "#AsciiFiler i3 \n0 #Holder @2 @0 @0 \n0 #CharString i0 *0\" \n");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->any_, nullptr);
  ASSERT_NE(h->label_, nullptr);
  EXPECT_STREQ(h->label_->str(), "");
  destroy_graph(h);
  // A later record may be referred to first; a pointer record nothing takes is dropped.
  h = read_as<Holder>(H3 "0 #Holder @0 @3 @0 \n1 #{ii i1 i2 \n0 #Holder @0 @0 @0 \n");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->any_, nullptr);
  destroy_graph(h);
  // Arrays of files before version 3 have no elements pointer token.
  h = read_as<Holder>("#AsciiFiler i2 \n0 #Holder @0 @0 @2 \n2 #IdArray i2 @3 @0 \n0 #CharString i1 *1\"x \n");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->array_, nullptr);
  EXPECT_EQ(h->array_->capacity(), 2u);
  EXPECT_STREQ(static_cast<rt::CharString*>(h->array_->at(0))->str(), "x");
  destroy_graph(h);
}

TEST(ArchiveRead, DamagedOrHostileFilesAreLoadErrors) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string H = "#AsciiFiler i3 \n";
  const Case cases[] = {
      {"empty file", "", "The archive holds no records"},
      {"header only", H, "The archive holds no records"},
      {"other filer", "#BinFiler i3 \n0 #Circle i0 d0 \n", "Filer 'BinFiler' not present"},
      {"unknown class", H + "0 #Nope \n", "Class 'Nope' not present"},
      {"class not archivable", H + "0 #AsciiFiler \n", "Class 'AsciiFiler' may not be read from an archive"},
      {"class marked not archivable", H + "0 #Blob i0 \n", "Class 'Blob' may not be read from an archive"},
      {"reference past the last record", H + "0 #Holder @0 @5 @0 \n", "Reference to record 5 of only 1"},
      {"reference to the wrong class", H + "0 #Holder @2 @0 @0 \n0 #Circle i0 d0 \n",
       "Field label_ wants a CharString; record 2 is a Circle"},
      {"reference to a class record", H + "0 #Holder @0 @0 @2 \n0 #_IdArray \n",
       "Field array_ wants a IdArray; record 2 is a class"},
      {"class record where an object is wanted", H + "0 #_Circle \n", "The first record is not an object"},
      {"element count beyond the file", H + "0 #Holder @0 @0 @2 \n2000000000 #IdArray i2000000000 $0 \n",
       "Element count 2000000000 does not fit the file"},
      {"element count against the count field", H + "0 #Holder @0 @0 @2 \n3 #IdArray i2 $0 @0 @0 @0 \n",
       "Element count 3 does not fit IdArray"},
      {"count field without elements", H + "0 #Holder @0 @0 @2 \n0 #IdArray i9 $0 \n",
       "Element count 0 does not fit IdArray"},
      {"text longer than the file", H + "0 #CharString i5 *500\"abc \n", "Premature EOF"},
      {"unreasonable text", H + "0 #CharString i5 *2000000\"abc \n", "Memory allocation of 2000000 bytes is unreasonable"},
      {"text count overflow", H + "0 #CharString i5 *99999999999\"abc \n", "Integer overflow"},
      {"bad number", H + "0 #Circle iX d0 \n", "Bad number 'X' in a 'i' token"},
      {"number out of range", H + "0 #Circle i99999999999 d0 \n", "Bad number '99999999999'"},
      {"hex float", H + "0 #Circle i0 d0x1p3 \n", "Bad number '0x1p3'"},
      {"token of the wrong type", H + "0 #Circle d1 d0 \n", "Inconsistent saved 'Circle': expect 'i' got 'd' token=1"},
      {"line ends early", H + "0 #Circle i1 \n", "Inconsistent saved 'Circle': expect 'd' got EOL"},
      {"line goes on", H + "0 #Circle i1 d0 i5 \n", "Inconsistent saved 'Circle': expect EOL got 'i'"},
      {"record nobody refers to", H + "0 #Circle i0 d0 \n0 #Circle i0 d0 \n", "Record not referenced in file"},
      {"records that refer only to each other", H + "0 #Circle i0 d0 \n0 #Holder @0 @3 @0 \n0 #Holder @0 @2 @0 \n",
       "Record not referenced in file"},
      {"unsharable object referred to twice", H + "0 #Holder @0 @2 @2 \n0 #IdArray i0 $0 \n",
       "IdArray is not sharable but is referred to 2 times"},
      {"broken invariant", H + "0 #OrdCltn @0 i0 i5 \n", "OrdCltn: collection counters without contents"},
      {"token too long", H + "0 #Circle i" + std::string(100, '1') + " d0 \n", "Token too long"},
      {"number token of 81 characters", H + "0 #Circle i0 d1." + std::string(79, '0') + " \n", "Token too long"},
      {"text of 1,000,000 bytes", H + "0 #CharString i5 *1000000\"abc \n",
       "Memory allocation of 1000000 bytes is unreasonable"},
      {"text of 999,999 bytes", H + "0 #CharString i5 *999999\"abc \n", "Premature EOF"},
      {"end inside a token", H + "0 #Circle i1", "Premature EOF"},
      {"pointer record of texts", H + "0 #Holder @0 @0 @0 \n1 #{* *0 \n", "cannot be read"},
      {"pointer record too large", H + "0 #Holder @0 @0 @0 \n1 #{[1048576!]i i1 \n", "too large"},
      {"operation name that is no name", H + "0 #Probe @0 @0 *0 *3\"a b #0 @0 c0 c0 s0 s0 i0 i0 l0 f0 d0 e0 i0 i0 i0 i0 i0 $0 $0 \n",
       "Bad operation name 'a b'"},
      {"block field to an object", H + "0 #Probe @0 @0 *0 *0 #0 @0 c0 c0 s0 s0 i0 i0 l0 f0 d0 e0 i0 i0 i0 i0 i0 $1 $0 \n",
       "Field block_ wants a pointer record; record 1 is a Probe"},
      {"pointer record for two blocks",
       H + "0 #Probe @2 @0 *0 *0 #0 @0 c0 c0 s0 s0 i0 i0 l0 f0 d0 e0 i0 i0 i0 i0 i0 $3 $0 \n"
           "0 #Probe @0 @0 *0 *0 #0 @0 c0 c0 s0 s0 i0 i0 l0 f0 d0 e0 i0 i0 i0 i0 i0 $3 $0 \n1 #{ii i1 i2 \n",
       "Pointer record 3 is referred to twice"},
  };
  for (const Case& k : cases) {
    rt::ReadResult r = read(k.text);
    EXPECT_EQ(r.root, nullptr) << k.what;
    EXPECT_NE(r.error.find(k.message), std::string::npos) << k.what << ": " << r.error;
    EXPECT_EQ(r.error.rfind("Filer error ", 0), 0u) << k.what;
  }
}

TEST(ArchiveRead, ErrorsNameTheModeTheFileAndTheRecord) {
  rt::ReadResult r = read("#AsciiFiler i3 \n0 #Holder @0 @2 @0 \n0 #Circle i0 dX \n");
  EXPECT_EQ(r.error, "Filer error reading test.app at record 2:\n  Bad number 'X' in a 'd' token");
  r = read("#AsciiFiler i3 \n0 #Holder @0 @0 @2 \n0 #Circle i0 d0 \n");
  EXPECT_EQ(r.error, "Filer error fixing test.app at record 1:\n  Field array_ wants a IdArray; record 2 is a Circle");
  r = rt::archive_read("/nonexistent/dir/file.app");
  EXPECT_EQ(r.root, nullptr);
  EXPECT_EQ(r.error, "Filer error reading /nonexistent/dir/file.app at record 0:\n  cannot open the file");
}

// What is not a regular file of a plausible size is refused at once, not read: a device of endless
// zeros, a FIFO nobody writes to, a sparse file of 3 GB.
TEST(ArchiveRead, NonFilesAndHugeFilesAreRefusedAtOnce) {
  TempDir dir;
  ASSERT_TRUE(make_special(Special::kFifo, dir / "fifo.app"));
  int fd = open((dir / "sparse.app").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
  close(fd);
  const struct {
    std::string path;
    const char* why;
  } cases[] = {{"/dev/zero", "a device, not a regular file"},
               {dir / "fifo.app", "a FIFO, not a regular file"},
               {dir / "sparse.app", "larger than 256 MiB"}};
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    rt::ReadResult r = rt::archive_read(c.path.c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
    EXPECT_EQ(r.root, nullptr);
    EXPECT_EQ(r.error, "Filer error reading " + c.path + " at record 0:\n  the file is " + c.why);
  }
}

TEST(ArchiveRead, ReadFromByNameOnAnyClass) {
  auto* c = rt::make<Circle>();
  c->radius(3);
  TempDir dir;
  std::string path = dir / "circle.app";
  ASSERT_TRUE(c->storeOn(path.c_str()));
  c->free();
  rt::Value v = rt::Object::staticClass()->perform(rt::sel<"readFrom:">, path.c_str());
  auto* back = v.as<Circle>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->radius(), 3.0);
  back->free();
  std::remove(path.c_str());
}

}  // namespace archive_read_test
