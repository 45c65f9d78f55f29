// The archive lines the system's files are made of, byte for byte. This program declares
// stand-ins for the parameter cell and the polygon with their real names and fields; when those
// classes exist in the object layer, this test links them instead.
#include <gtest/gtest.h>

#include "model/runtime/ascii_filer.h"
#include "model/runtime/char_string.h"
#include "model/runtime/class_def.h"
#include "model/runtime/ord_cltn.h"

class ParamCell : public rt::Object {
  TS_OBJECT(ParamCell)
 public:
  bool sharable() const override { return true; }
  ParamCell* parent_ = nullptr;
  rt::OrdCltn* children_ = nullptr;
  rt::CharString* label_ = nullptr;
  rt::CharString* ident_ = nullptr;
  rt::CharString* pathName_ = nullptr;
  int32_t readOnly_ = 0;
  int32_t valid_ = 0;
  int32_t invalidWhenFiled_ = 0;
  int8_t menuKey_ = 2;
};
TS_CLASS(ParamCell, rt::Object, "#SS@@@@@iiic", rt::Archivable::yes,
         TS_FIELDS(parent_, children_, label_, ident_, pathName_, readOnly_, valid_, invalidWhenFiled_, menuKey_));

class PolyGon : public rt::Object {
  TS_OBJECT(PolyGon)
 public:
  int32_t points_ = 0;
};
TS_CLASS(PolyGon, rt::Object, "#SSi", rt::Archivable::yes, TS_FIELDS(points_));

namespace {
const char kParamCellFile[] =
    "#AsciiFiler i3 \n"
    "0 #ParamCell @0 @0 @2 @3 @4 i0 i0 i0 c2 \n"
    "0 #CharString i7 *7\"Comment \n"
    "0 #CharString i9 *9\"P_COMMENT \n"
    "0 #CharString i13 *13\"APP/P_COMMENT \n";
}

TEST(GoldenArchive, APlainParameterCellWithItsThreeTexts) {
  auto* cell = rt::make<ParamCell>();
  cell->label_ = rt::make<rt::CharString>("Comment");
  cell->ident_ = rt::make<rt::CharString>("P_COMMENT");
  cell->pathName_ = rt::make<rt::CharString>("APP/P_COMMENT");
  EXPECT_EQ(rt::archive_text(cell), kParamCellFile);

  rt::ReadResult r = rt::archive_read_bytes(kParamCellFile);
  ASSERT_NE(r.root, nullptr) << r.error;
  ASSERT_TRUE(r.root->is<ParamCell>());
  auto* back = static_cast<ParamCell*>(r.root);
  EXPECT_STREQ(back->ident_->str(), "P_COMMENT");
  EXPECT_STREQ(back->pathName_->str(), "APP/P_COMMENT");
  EXPECT_EQ(back->menuKey_, 2);
  EXPECT_EQ(rt::archive_text(back), kParamCellFile);
  for (ParamCell* c : {cell, back}) {
    c->label_->free();
    c->ident_->free();
    c->pathName_->free();
    c->free();
  }
}

TEST(GoldenArchive, TheOldPolygonNameReadsAsPolyGon) {
  rt::ReadResult r = rt::archive_read_bytes("#AsciiFiler i3 \n0 #Polygon i6 \n");
  ASSERT_NE(r.root, nullptr) << r.error;
  EXPECT_STREQ(r.root->name(), "PolyGon");
  EXPECT_EQ(static_cast<PolyGon*>(r.root)->points_, 6);
  EXPECT_EQ(rt::archive_text(r.root), "#AsciiFiler i3 \n0 #PolyGon i6 \n");
  r.root->free();
}
