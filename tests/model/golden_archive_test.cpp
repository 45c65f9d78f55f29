// The archive lines the system's files are made of, byte for byte. The parameter cell is the
// object layer's own; this program declares a stand-in for the polygon with its real name and
// fields, and links the real class instead when it exists.
#include <gtest/gtest.h>

#include "model/cells/param_cell.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

namespace golden_archive_test {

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
  auto* app = rt::make<ParamCell>();
  app->identSTR("APP");
  auto* cell = rt::make<ParamCell>();
  cell->labelSTR("Comment")->identSTR("P_COMMENT");
  app->addChild(cell);
  // The archive carries the cell without its tree links.
  EXPECT_EQ(rt::archive_text(cell), kParamCellFile);
  EXPECT_EQ(cell->parent(), app);

  rt::ReadResult r = rt::archive_read_bytes(kParamCellFile);
  ASSERT_NE(r.root, nullptr) << r.error;
  ASSERT_TRUE(r.root->is<ParamCell>());
  auto* back = static_cast<ParamCell*>(r.root);
  EXPECT_STREQ(back->identSTR(), "P_COMMENT");
  EXPECT_STREQ(back->pathName()->str(), "APP/P_COMMENT");
  EXPECT_EQ(back->menuKey(), 2);
  EXPECT_EQ(back->parent(), nullptr);
  EXPECT_EQ(rt::archive_text(back), kParamCellFile);
  back->free();
  app->freeChildren();
  app->free();
}

TEST(GoldenArchive, TheOldPolygonNameReadsAsPolyGon) {
  rt::ReadResult r = rt::archive_read_bytes("#AsciiFiler i3 \n0 #Polygon i6 \n");
  ASSERT_NE(r.root, nullptr) << r.error;
  EXPECT_STREQ(r.root->name(), "PolyGon");
  EXPECT_EQ(static_cast<PolyGon*>(r.root)->points_, 6);
  EXPECT_EQ(rt::archive_text(r.root), "#AsciiFiler i3 \n0 #PolyGon i6 \n");
  r.root->free();
}

}  // namespace golden_archive_test
