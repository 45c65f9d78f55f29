// The objective records (zoom slots, equality that ignores calibrations, copying only from the
// same class), their files as object archives (a set and an ordered collection round trip, the
// records' fields in declared order in the text) and where the files are found and stored.
#include "app/calibration/objective.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/calibration/objective_files.h"
#include "core/fs/config_dirs.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/ord_cltn.h"
#include "runtime/set.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

using app::Objective;
using app::Objective2;

bool all_not_set(const float* c, int n = 6) {
  for (int i = 0; i < n; ++i)
    if (c[i] != FLT_MAX) return false;
  return true;
}

TEST(Objective2, ZoomSlots) {
  auto* o = rt::make<Objective2>();
  // A new record: no zoom, no calibration, every coordinate unset, slot 0 the first free one.
  EXPECT_EQ(o->getCurImgZoomMag(), FLT_MAX);
  EXPECT_FALSE(o->userCal());
  EXPECT_EQ(o->calMag2(2.0f), 0);
  EXPECT_EQ(o->refCoords2(2.0f), o->refCoords());
  EXPECT_TRUE(all_not_set(o->refCoords2(2.0f)));
  EXPECT_EQ(o->obliquity(), 1.0f);

  o->setImgZoomMagResetCalResetTrc(2.0f, false, false);
  EXPECT_EQ(o->curZoomIndex(), 0);
  o->calMag2(2.0f, 19.5f);
  const float six[6] = {1, 2, 3, 4, 5, 6};
  o->refCoords2(2.0f, six);
  o->setImgZoomMagResetCalResetTrc(1.5f, false, false);
  EXPECT_EQ(o->curZoomIndex(), 1);
  EXPECT_EQ(o->getImgZoomMag(1), 1.5f);
  EXPECT_FALSE(o->userCal());
  o->setImgZoomMagResetCalResetTrc(2.0f, false, false);
  EXPECT_EQ(o->curZoomIndex(), 0);
  EXPECT_EQ(o->calMag2(2.0f), 19.5f);
  EXPECT_TRUE(o->userCal());
  EXPECT_TRUE(o->userCalAtZoom(2.0f));
  EXPECT_FALSE(o->userCalAtZoom(1.5f));
  EXPECT_EQ(o->refCoords2(2.0f)[5], 6.0f);
  // Asking for an owned slot again with both resets clears it in place.
  o->setImgZoomMagResetCalResetTrc(2.0f, true, true);
  EXPECT_EQ(o->calMag2(2.0f), 0);
  EXPECT_TRUE(all_not_set(o->refCoords2(2.0f)));

  // Fill all 15 slots: a 16th zoom changes nothing, the current slot stays.
  for (int i = 2; i < app::kZoomSlots; ++i) o->setImgZoomMagResetCalResetTrc(10.0f + i, false, false);
  EXPECT_EQ(o->curZoomIndex(), 14);
  o->setCurImgZoomMag(1.5f);
  EXPECT_EQ(o->curZoomIndex(), 1);
  o->setImgZoomMagResetCalResetTrc(99.0f, true, true);
  EXPECT_EQ(o->curZoomIndex(), 1);
  for (int i = 0; i < app::kZoomSlots; ++i) EXPECT_NE(o->getImgZoomMag(i), 99.0f);
  // No slot free and none owned: the coordinates asked for are slot 0's.
  EXPECT_EQ(o->refCoords2(99.0f), o->refCoords());

  EXPECT_EQ(o->getImgZoomMag(-1), FLT_MAX);
  EXPECT_EQ(o->getImgZoomMag(15), FLT_MAX);
  o->refCoords2(1.5f, six);
  o->clrRefCoords2(20);  // outside the slots: no coordinates change, the current slot is 0
  EXPECT_EQ(o->curZoomIndex(), 0);
  EXPECT_EQ(o->refCoords2(1.5f)[0], 1.0f);
  o->clrRefCoords2(1);
  EXPECT_TRUE(all_not_set(o->refCoords2(1.5f)));

  o->calMag2(1.5f, 3.0f);
  o->resetAll();
  for (int i = 0; i < app::kZoomSlots; ++i) {
    EXPECT_EQ(o->getImgZoomMag(i), FLT_MAX);
    EXPECT_EQ(o->calMag2(10.0f + i), 0);
  }
  EXPECT_TRUE(all_not_set(o->refCoords(), 6));
  o->free();
}

TEST(Objective, EqualityAndHashIgnoreCalibrations) {
  auto* a = rt::make<Objective>();
  a->labelSTR("10X")->naSTR("0.30")->nomMag(10.0f);
  auto* b = rt::make<Objective>();
  b->labelSTR("10X")->naSTR("0.30")->nomMag(10.0f)->calMag(-9.8f)->dispPos(4);
  const float six[6] = {1, 2, 3, 4, 5, 6};
  b->refCoords(six);
  EXPECT_TRUE(a->isEqual(b));
  EXPECT_TRUE(b->isEqual(a));
  EXPECT_EQ(a->hash(), b->hash());

  // Each identity field alone makes a different objective.
  auto* c = rt::make<Objective>();
  const struct {
    const char *label, *na;
    float nom, obl;
  } others[] = {{"20X", "0.30", 10, 1}, {"10X", "0.25", 10, 1}, {"10X", "0.30", 10.5f, 1}, {"10X", "0.30", 10, 0.9f}};
  for (const auto& r : others) {
    c->labelSTR(r.label)->naSTR(r.na)->nomMag(r.nom)->obliquity(r.obl);
    EXPECT_FALSE(a->isEqual(c)) << r.label << " " << r.na << " " << r.nom << " " << r.obl;
  }
  // A zoom record of the same objective is of another class.
  auto* z = rt::make<Objective2>();
  z->labelSTR("10X")->naSTR("0.30")->nomMag(10.0f);
  EXPECT_FALSE(a->isEqual(z));
  EXPECT_FALSE(z->isEqual(a));

  // The magnification part of the hash: int(100^(2 - na) * nom * obl + 0.5) with na in single
  // precision (numpy: np.float32(0.30) etc.), beyond the label's own hash (na "0" nom 0 adds 0).
  const struct {
    const char* na;
    float nom, obl;
    uint32_t part;
  } parts[] = {{"0.30", 10, 1, 25119}, {"0.9", 50, 1, 7924}, {"0.15", 5, 0.5f, 12530}, {"2", 3, 1, 3}};
  for (const auto& p : parts)
    EXPECT_EQ(app::objective_hash("10X", p.na, p.nom, p.obl) - app::objective_hash("10X", "0", 0, 1), p.part)
        << p.na;
  a->free();
  b->free();
  c->free();
  z->free();
}

TEST(Objective, CopyContentsOnlyFromTheSameClass) {
  auto* a = rt::make<Objective>();
  a->labelSTR("5X")->naSTR("0.13")->nomMag(5)->calMag(5.1f)->obliquity(0.98f)->dispPos(2);
  const float six[6] = {1, 2, 3, 4, 5, 6};
  a->refCoords(six);
  auto* b = rt::make<Objective>();
  ASSERT_EQ(b->copyContentsFrom(a), b);
  EXPECT_STREQ(b->labelSTR(), "5X");
  EXPECT_STREQ(b->naSTR(), "0.13");
  EXPECT_EQ(b->calMag(), 5.1f);
  EXPECT_EQ(b->obliquity(), 0.98f);
  EXPECT_EQ(b->dispPos(), 2);
  EXPECT_EQ(b->refCoords()[3], 4.0f);
  a->labelSTR("changed");
  EXPECT_STREQ(b->labelSTR(), "5X");  // its own text objects

  auto* z = rt::make<Objective2>();
  z->setImgZoomMagResetCalResetTrc(2.0f, false, false);
  z->calMag2(2.0f, 7.0f)->labelSTR("Z");
  {
    CapturePrintf cap;
    EXPECT_EQ(b->copyContentsFrom(z), nullptr);
    EXPECT_NE(cap.text().find("anObj is not member of class Objective"), std::string::npos);
    EXPECT_EQ(z->copyContentsFrom(b), nullptr);
    EXPECT_NE(cap.text().find("anObj is not member of class Objective2"), std::string::npos);
  }
  EXPECT_STREQ(b->labelSTR(), "5X");
  EXPECT_STREQ(z->labelSTR(), "Z");

  auto* z2 = rt::make<Objective2>();
  ASSERT_EQ(z2->copyContentsFrom(z), z2);
  EXPECT_EQ(z2->getImgZoomMag(0), 2.0f);
  EXPECT_EQ(z2->calMag2(2.0f), 7.0f);
  EXPECT_STREQ(z2->labelSTR(), "Z");
  a->free();
  b->free();
  z->free();
  z2->free();
}

// The field tokens of the first record of a class in an archive text, as written after the
// class name. Read here without the archive reader.
std::vector<std::string> record_fields(const std::string& text, const std::string& cls) {
  std::vector<std::string> out;
  size_t at = text.find("#" + cls + " ");
  if (at == std::string::npos) return out;
  std::istringstream line(text.substr(at, text.find('\n', at) - at));
  std::string tok;
  line >> tok;  // the class name
  while (line >> tok) out.push_back(tok);
  return out;
}

TEST(ObjectiveFiles, SetAndTurretArchivesRoundTrip) {
  TempDir dir;
  auto* master = rt::make<rt::Set>();
  const char* names[] = {"5X", "10X", "50X"};
  float noms[] = {5, 10, 50};
  for (int i = 0; i < 3; ++i) {
    auto* o = rt::make<Objective>();
    o->labelSTR(names[i])->naSTR("0.3")->nomMag(noms[i])->dispPos(3 - i);
    EXPECT_EQ(master->add(o), o);
  }
  auto* dup = rt::make<Objective>();
  dup->labelSTR("10X")->naSTR("0.3")->nomMag(10)->calMag(9.9f);
  EXPECT_NE(master->add(dup), dup);  // an equal member is already there
  EXPECT_EQ(master->size(), 3u);
  dup->free();

  auto* turret = rt::make<rt::OrdCltn>();
  turret->add(master->at(1)->shared());
  turret->add(master->at(0)->shared());
  static_cast<Objective*>(turret->at(0))->calMag(-10.25f);
  const float six[6] = {0.5f, -1, 2, FLT_MAX, FLT_MAX, 3};
  static_cast<Objective*>(turret->at(0))->refCoords(six);

  const std::string mpath = dir / "objs2b.master", tpath = dir / "objs2b.7";
  ASSERT_TRUE(rt::archive_store(master, mpath.c_str()));
  ASSERT_TRUE(rt::archive_store(turret, tpath.c_str()));
  // The records in the text: the class name, then dispPos, the two text references, obliquity,
  // nominal and calibrated magnification and the six coordinates.
  const std::string text = TempDir::read(tpath);
  EXPECT_NE(text.find("OrdCltn"), std::string::npos) << text;
  const std::vector<std::string> want = {"i2", "@", "@", "f1", "f10", "f-10.25", "f0.5", "f-1", "f2",
                                         "f3.4028235e+38", "f3.4028235e+38", "f3"};
  const std::vector<std::string> got = record_fields(text, "Objective");
  ASSERT_EQ(got.size(), want.size()) << text;
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(want[i] == "@" ? got[i].substr(0, 1) : got[i], want[i]) << i << "\n" << text;
  const std::vector<std::string> mset = record_fields(TempDir::read(mpath), "Set");
  EXPECT_EQ(mset.size(), 3u);  // the member array and the two counters, as an ordered collection

  std::string msg;
  rt::Set* m2 = app::objective_master_read(mpath, &msg);
  ASSERT_NE(m2, nullptr) << msg;
  ASSERT_EQ(m2->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto* o = static_cast<Objective*>(m2->at(i));
    EXPECT_STREQ(o->labelSTR(), names[i]);
    EXPECT_EQ(o->dispPos(), 3 - i);
    EXPECT_TRUE(o->isEqual(master->at(i)));
  }
  rt::OrdCltn* t2 = app::objective_turret_read(tpath, false, &msg);
  ASSERT_NE(t2, nullptr) << msg;
  ASSERT_EQ(t2->size(), 2u);
  auto* first = static_cast<Objective*>(t2->at(0));
  EXPECT_STREQ(first->labelSTR(), "10X");
  EXPECT_EQ(first->calMag(), -10.25f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first->refCoords()[i], six[i]) << i;
  EXPECT_EQ(static_cast<Objective*>(t2->at(1))->nomMag(), 5.0f);

  // Zoom records keep their 15 slots.
  auto* zt = rt::make<rt::OrdCltn>();
  auto* z = rt::make<Objective2>();
  z->labelSTR("20X")->naSTR("0.4")->nomMag(20);
  z->setImgZoomMagResetCalResetTrc(0.5f, false, false);
  z->calMag2(0.5f, 10.5f);
  z->setImgZoomMagResetCalResetTrc(2.0f, false, false);
  z->refCoords2(2.0f, six);
  zt->add(z);
  const std::string zpath = dir / "objs6bzm.7";
  ASSERT_TRUE(rt::archive_store(zt, zpath.c_str()));
  rt::OrdCltn* zt2 = app::objective_turret_read(zpath, true, &msg);
  ASSERT_NE(zt2, nullptr) << msg;
  auto* z2 = static_cast<Objective2*>(zt2->at(0));
  EXPECT_EQ(z2->curZoomIndex(), 1);
  EXPECT_EQ(z2->calMag2(0.5f), 10.5f);
  EXPECT_EQ(z2->refCoords2(2.0f)[1], -1.0f);
  EXPECT_EQ(z2->getImgZoomMag(2), FLT_MAX);

  // Wrong files, with the panels' messages.
  const struct {
    const char* path;
    bool master, zoom;
    const char* want;
  } bad[] = {{"garbage", false, false, "Cannot load objectives cal file '%s'"},
             {"objs2b.master", false, false, "Invalid objectives cal file '%s'"},
             {"objs6bzm.7", false, false, "Incompatible objectives cal file '%s'"},
             {"objs2b.7", false, true, "Incompatible objectives cal file '%s'"},
             {"empty", false, false, "Incompatible objectives cal file '%s'"},
             {"garbage", true, false, "Cannot load master objectives file '%s'"},
             {"objs2b.7", true, false, "Invalid master objectives file '%s'"}};
  TempDir::write(dir / "garbage", "not an archive\n");
  auto* none = rt::make<rt::OrdCltn>();
  ASSERT_TRUE(rt::archive_store(none, (dir / "empty").c_str()));
  none->free();
  for (const auto& b : bad) {
    const std::string p = dir / b.path;
    char want[1200];
    std::snprintf(want, sizeof want, b.want, p.c_str());
    msg.clear();
    rt::Object* r = b.master ? static_cast<rt::Object*>(app::objective_master_read(p, &msg))
                             : static_cast<rt::Object*>(app::objective_turret_read(p, b.zoom, &msg));
    EXPECT_EQ(r, nullptr) << b.path;
    EXPECT_EQ(msg, want);
  }

  for (rt::OrdCltn* c : {static_cast<rt::OrdCltn*>(master), turret, static_cast<rt::OrdCltn*>(m2), t2, zt, zt2}) {
    c->freeContents();
    c->free();
  }
}

// Points the configuration directory and the current directory at fresh places for one test.
class ObjectivePlaces : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* c = std::getenv("TB_CONFIG_DIR")) oldCfg_ = c, hadCfg_ = true;
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    ASSERT_EQ(mkdir(cfg().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(cwd().c_str(), 0755), 0);
    setenv("TB_CONFIG_DIR", cfg().c_str(), 1);
    tb_reset_config_dirs();
    ASSERT_EQ(chdir(cwd().c_str()), 0);
  }
  void TearDown() override {
    if (chdir(oldCwd_) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    if (hadCfg_)
      setenv("TB_CONFIG_DIR", oldCfg_.c_str(), 1);
    else
      unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  std::string cfg() const { return dir_ / "cfg"; }
  std::string cwd() const { return dir_ / "work"; }

  TempDir dir_;
  std::string oldCfg_;
  bool hadCfg_ = false;
  char oldCwd_[4096] = {};
};

TEST_F(ObjectivePlaces, LookupAndStorePaths) {
  TempDir::write(cfg() + "/objs2b.master", "x");
  TempDir::write(cfg() + "/objs2b.dflt", "x");

  // No file of the instrument: the default turret is read, the turret is stored in the
  // configuration directory under the instrument's number.
  app::ObjectiveFilePlaces p = app::objective_file_places("objs2b", 7);
  EXPECT_TRUE(p.haveObjectives());
  EXPECT_EQ(p.master, cfg() + "/objs2b.master");
  EXPECT_EQ(p.turretRead, cfg() + "/objs2b.dflt");
  EXPECT_EQ(p.turretStore, cfg() + "/objs2b.7");

  // Its own file, found in the configuration directory: read and stored there.
  TempDir::write(cfg() + "/objs2b.7", "x");
  p = app::objective_file_places("objs2b", 7);
  EXPECT_EQ(p.turretRead, cfg() + "/objs2b.7");
  EXPECT_EQ(p.turretStore, p.turretRead);
  // One in the current directory is found first.
  TempDir::write(cwd() + "/objs2b.7", "x");
  p = app::objective_file_places("objs2b", 7);
  EXPECT_NE(p.turretRead.find("objs2b.7"), std::string::npos);
  EXPECT_EQ(p.turretRead.find(cfg()), std::string::npos) << p.turretRead;
  EXPECT_EQ(p.turretStore, p.turretRead);

  // No instrument: the default turret, never stored.
  p = app::objective_file_places("objs2b", -1);
  EXPECT_EQ(p.turretRead, cfg() + "/objs2b.dflt");
  EXPECT_TRUE(p.turretStore.empty());
  auto* t = rt::make<rt::OrdCltn>();
  EXPECT_FALSE(app::objective_turret_store(t, p));
  t->free();

  // No master file: no objectives.
  p = app::objective_file_places("objs3b", 7);
  EXPECT_FALSE(p.haveObjectives());

  // The base names by hardware type, for the plain and the zoom panel.
  const struct {
    int type, id;
    bool zoomPanel, zoomRequired;
    int sysType;
    const char* want;
  } bases[] = {{3, 7, false, false, 0, "objs2b"},    {3, 7, true, false, 0, "objs2b"},
               {5, 1, false, false, 0, "objs3b"},    {10, 1, true, false, 0, "objs3b"},
               {11, 1, false, false, 0, "objs4b"},   {13, 1, false, false, 0, "objs4b"},
               {20, 1, false, false, 0, "objs5b"},   {22, 1, false, false, 0, "objs6b"},
               {22, 1, true, false, 0, "objs6bzm"},  {28, 1, false, false, 0, "objs6b"},
               {35, 1, true, false, 0, "objsb"},     {31, 1, false, false, 0, "objs7b"},
               {31, 1, true, false, 0, "objs7bzm"},  {0, 1, false, false, 0, "objsb"},
               {99, 1, true, false, 0, "objsb"},     {-4, 1, false, false, 0, "objsb"},
               {3, -1, false, false, 0, "objs4b"},   {3, -1, true, false, 31, "objs4b"},
               {3, -1, true, true, 0, "objs6bzm"},   {3, -1, true, true, 31, "objs7bzm"},
               // Every type of each group, and the neighbours of the groups, which have none.
               {6, 1, false, false, 0, "objs3b"},    {7, 1, false, false, 0, "objs3b"},
               {12, 1, false, false, 0, "objs4b"},   {29, 1, false, false, 0, "objs6b"},
               {34, 1, false, false, 0, "objs6b"},   {35, 1, false, false, 0, "objs6b"},
               {29, 1, true, false, 0, "objsb"},     {2, 1, false, false, 0, "objsb"},
               {4, 1, false, false, 0, "objsb"},     {8, 1, false, false, 0, "objsb"},
               {9, 1, false, false, 0, "objsb"},     {14, 1, false, false, 0, "objsb"},
               {21, 1, false, false, 0, "objsb"},    {27, 1, false, false, 0, "objsb"},
               {30, 1, false, false, 0, "objsb"},    {32, 1, false, false, 0, "objsb"},
               {36, 1, false, false, 0, "objsb"}};
  for (const auto& b : bases)
    EXPECT_STREQ(app::objective_base_name(b.type, b.id, b.zoomPanel, b.zoomRequired, b.sysType), b.want)
        << b.type << " " << b.id << " " << b.zoomPanel;
  EXPECT_STREQ(app::objective_fallback_base_name("objs6bzm"), "objs6b");
  EXPECT_STREQ(app::objective_fallback_base_name("objs7bzm"), "objs7b");
  EXPECT_EQ(app::objective_fallback_base_name("objs2b"), nullptr);
}

TEST_F(ObjectivePlaces, TurretStoredWhereFound) {
  TempDir::write(cfg() + "/objs2b.master", "x");
  TempDir::write(cfg() + "/objs2b.dflt", "x");
  const app::ObjectiveFilePlaces p = app::objective_file_places("objs2b", 7);
  auto* t = rt::make<rt::OrdCltn>();
  auto* o = rt::make<Objective>();
  o->labelSTR("10X")->naSTR("0.3")->nomMag(10)->calMag(10.5f);
  t->add(o);
  ASSERT_TRUE(app::objective_turret_store(t, p));
  std::string msg;
  rt::OrdCltn* back = app::objective_turret_read(cfg() + "/objs2b.7", false, &msg);
  ASSERT_NE(back, nullptr) << msg;
  EXPECT_EQ(static_cast<Objective*>(back->at(0))->calMag(), 10.5f);
  // Found again next time, in the same place.
  EXPECT_EQ(app::objective_file_places("objs2b", 7).turretRead, cfg() + "/objs2b.7");
  for (rt::OrdCltn* c : {t, back}) {
    c->freeContents();
    c->free();
  }
}

}  // namespace
