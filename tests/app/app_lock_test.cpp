// The application lock: only salted modern hashes are stored, old two-character-salt hashes
// unlock once and are replaced, the password never reaches the log or the file, and every
// password buffer handed in is wiped. The reference hashes were made by Python's crypt module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app_lock.h"
#include "app/application_file.h"
#include "app_fixture.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

// Drives the application lock at two levels: the free functions that hash and check a password,
// then AppVwCfg, which holds one hash and locks or unlocks with it. The last test carries a single
// configuration through a wrong password, an upgrade of its old hash, a relock, a new lock and a
// save, then loads the file and unlocks again. The hash cost is shared state, so each test holds a
// CheapHashes for its whole run.
constexpr const char* kPassword = "Tr0ub4dor&3";
constexpr const char* kSha512 =
    "$6$rounds=1000$saltsaltsalt$cpw5HANMkRpVhG5C7hROYKVFIzmpAiA/Q9MBG83WtEum2StjOghVgd8YznzTvoIUrbSG/raf8zry1pndIWCFL1";
constexpr const char* kYescrypt = "$y$j75$abcdefghijklmnop$x0ZbKphumZKKeIaP01OiI3hVTVF1IA8jfSyxuglbBS8";
constexpr const char* kDes = "XyiC59wSOoVh6";

// Sets the cost back to 0 in the destructor, so an ASSERT that returns early cannot leave the cost
// of 1 to later tests.
struct CheapHashes {
  CheapHashes() { lock_set_hash_cost(1); }
  ~CheapHashes() { lock_set_hash_cost(0); }
};

bool all_zero(const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

}  // namespace

TEST(AppLock, ChecksAgainstReferenceHashes) {
  CheapHashes cheap;
  struct Case {
    const char* stored;
    const char* password;
    LockCheck want;
  } cases[] = {
      {kYescrypt, kPassword, LockCheck::kRight},    {kSha512, kPassword, LockCheck::kRight},
      {kDes, kPassword, LockCheck::kRightRehash},   {kYescrypt, "Tr0ub4dor&4", LockCheck::kWrong},
      {kDes, "Tr0ub4dX", LockCheck::kWrong},        {"", kPassword, LockCheck::kWrong},
      {"*", kPassword, LockCheck::kWrong},
  };
  // The traditional DES scheme reads eight characters only, so "Tr0ub4dX" has to differ from
  // "Tr0ub4do" within them to be wrong. "Tr0ub4dor&4" differs in its eleventh character, which
  // yescrypt does count. An empty or "*" stored hash matches no password.
  for (const Case& c : cases) {
    // Fresh for each case, so a replacement written for the DES hash cannot show up in the next
    // one.
    std::string replacement;
    EXPECT_EQ(lock_check_password(c.password, c.stored, &replacement), c.want) << c.stored << " " << c.password;
    if (c.want != LockCheck::kRightRehash) { EXPECT_TRUE(replacement.empty()); }
  }
}

TEST(AppLock, NewHashesAreSaltedAndModern) {
  CheapHashes cheap;
  std::string a = lock_hash_password(kPassword), b = lock_hash_password(kPassword);
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a.rfind("$y$", 0) == 0 || a.rfind("$6$", 0) == 0) << a;
  EXPECT_NE(a, b) << "every hash has its own salt";
  EXPECT_EQ(a.find(kPassword), std::string::npos);
  EXPECT_FALSE(lock_hash_is_legacy(a));
  EXPECT_TRUE(lock_hash_is_legacy(kDes));
  EXPECT_EQ(lock_check_password(kPassword, a, nullptr), LockCheck::kRight);
}

TEST(AppLock, LockAndUnlockWipeTheBufferAndUpgradeOldHashes) {
  CheapHashes cheap;
  CapturePrintf log;
  TempDir dir;
  const std::string path = dir / "locked.app";
  {
    AppScope s;
    auto* cfg = rt::make<AppVwCfg>();
    EXPECT_FALSE(cfg->relock()) << "no password, no lock";
    cfg->lockHash(kDes);
    EXPECT_EQ(cfg->isLocked(), 1);

    char buffer[32];
    // Writes 6 of the 32 bytes, so the zero check passes reliably only if the wipe covers the size
    // passed in, not just the text.
    std::snprintf(buffer, sizeof buffer, "%s", "wrong");
    EXPECT_FALSE(cfg->unlockWithPassword(buffer, sizeof buffer));
    EXPECT_TRUE(all_zero(buffer, sizeof buffer));
    EXPECT_EQ(cfg->isLocked(), 1);
    // A failed attempt must not replace the old hash.
    EXPECT_STREQ(cfg->lockHash(), kDes);

    std::snprintf(buffer, sizeof buffer, "%s", kPassword);
    EXPECT_TRUE(cfg->unlockWithPassword(buffer, sizeof buffer));
    EXPECT_TRUE(all_zero(buffer, sizeof buffer));
    EXPECT_EQ(cfg->isLocked(), 0);
    const std::string upgraded = cfg->lockHash();
    EXPECT_FALSE(lock_hash_is_legacy(upgraded)) << upgraded;
    EXPECT_EQ(lock_check_password(kPassword, upgraded, nullptr), LockCheck::kRight);
    // The hash outlives the unlock, so relocking needs no password.
    EXPECT_TRUE(cfg->relock());
    EXPECT_EQ(cfg->isLocked(), 1);
    // The unlock wiped the buffer, so it is filled again before each use.
    std::snprintf(buffer, sizeof buffer, "%s", kPassword);
    EXPECT_TRUE(cfg->unlockWithPassword(buffer, sizeof buffer));

    std::snprintf(buffer, sizeof buffer, "%s", kPassword);
    EXPECT_TRUE(cfg->lockWithPassword(buffer, sizeof buffer));
    EXPECT_TRUE(all_zero(buffer, sizeof buffer));
    EXPECT_EQ(cfg->isLocked(), 1);
    rt::CharString* m = saveAppTo(s.app, cfg, path.c_str());
    EXPECT_EQ(m, nullptr);
    cfg->free();
  }
  const std::string bytes = TempDir::read(path);
  EXPECT_EQ(bytes.find(kPassword), std::string::npos) << "the file holds the hash only";
  EXPECT_EQ(log.text().find(kPassword), std::string::npos) << "the password is never logged";

  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  // A null answer means success; ASSERT stops here otherwise, because cfg is dereferenced next.
  ASSERT_EQ(loadAppFrom(path.c_str(), &app, &cfg), nullptr);
  EXPECT_EQ(cfg->isLocked(), 1) << "the lock survives the file";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s", kPassword);
  EXPECT_TRUE(cfg->unlockWithPassword(buffer, sizeof buffer));
  cfg->free();
  app->free();
}
