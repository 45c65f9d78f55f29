// A reset of the system record (the instrument's reset, a script's return to the defaults) frees
// its pendant menus through the release the program's start-up installs.
#include <gtest/gtest.h>

#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "instrument/motion/pendant_menu.h"
#include "main/instrument_layers.h"
#include "support/temp_dir.h"

namespace system_record_reset_test {

namespace {

// The menu that was current is none after the reset, and a label is laid out as it stands rather
// than in a freed menu's width.
TEST(SystemRecordReset, LeavesNoPendantMenuCurrent) {
  install_instrument_layers();
  TempDir dir;
  TempDir::write(dir / "pendant.mnu", "Quor ASCII Menu File - Format 1\n20,1,0,1\n1,-1,\"top\"\n\"TOP MENU\"\n0,0\n");
  sysInfo si{};
  syscal_reset(&si);
  dtMenu* table = nullptr;
  ASSERT_EQ(dt_read_menu_file((dir / "pendant.mnu").c_str(), &table), 0);
  si.pendantMenu = table;
  ASSERT_EQ(dt_set_fkey_repeat(nullptr, table), 0);
  ASSERT_EQ(dt_current_menu(), table);
  syscal_reset(&si);
  EXPECT_EQ(si.pendantMenu, nullptr);
  EXPECT_EQ(dt_current_menu(), nullptr);
  EXPECT_EQ(dt_fkey_label_of("MEAS\nPART"), "MEAS\nPART");
  can_free_info(&si);
  si_free_text(&si.calFilePath);
  si_free_text(&si.rampConfigFile);
}

}  // namespace

}  // namespace system_record_reset_test
