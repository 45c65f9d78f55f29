// The reference scripts' shared cache: an answer is the script's own, follows every change of the
// script, its neighbours and its inputs, lands where the caller asked whatever path the first run
// wrote to, a failure is never kept, and processes that ask at once all see the one answer kept.
#include "support/script_cache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/run_shell.h"
#include "support/temp_dir.h"

namespace script_cache_test {

namespace {

// A script that says how often it ran (a dot a run where TS_RUNS names, outside its arguments),
// copies its input (and the file beside it, when there is one) into its output with a random
// number, and prints both.
const char* kCopier =
    "import os, random, sys\n"
    "open(os.environ['TS_RUNS'], 'a').write('.')\n"
    "src, dst = sys.argv[1], sys.argv[2]\n"
    "word = sys.argv[3] if len(sys.argv) > 3 else ''\n"
    "token = random.getrandbits(60)\n"
    "extra = open(src + '.extra').read() if os.path.exists(src + '.extra') else ''\n"
    "open(dst, 'w').write(open(src).read() + extra + word + ' %d' % token)\n"
    "print('wrote', dst, 'from', src, token)\n"
    "print('made', dst, file=sys.stderr)\n";

struct Cache : testing::Test {
  TempDir dir;
  std::string cache = dir / "cache";
  std::string script = dir / "copy.py";
  std::string in = dir / "in.txt";
  void SetUp() override {
    TempDir::write(script, kCopier);
    TempDir::write(in, "alpha");
    setenv("TS_RUNS", (dir / "runs").c_str(), 1);
  }
  void TearDown() override { unsetenv("TS_RUNS"); }
  int runs() const { return int(TempDir::read(dir / "runs").size()); }
  ScriptAnswer copy(const std::string& out, const std::string& words = "") {
    return run_python_cached_in(cache, script, {script_input(in), script_output(out), words, script_reads(in + ".extra")});
  }
};

TEST(ScriptCacheHash, AgreesWithPythonsSha256) {
  TempDir dir;
  for (const std::string& text : {std::string(), std::string("abc"), std::string(55, 'x'), std::string(64, 'y'),
                                  std::string(1000, 'z') + "tail"}) {
    TempDir::write(dir / "t", text);
    const std::string want = run_shell("/usr/bin/python3 -c \"import hashlib,sys;"
                                       "print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())\" " +
                                       (dir / "t"));
    EXPECT_EQ(script_cache_sha256(text) + "\n", want) << text.size() << " bytes";
  }
}

TEST_F(Cache, SecondRunElsewhereTakesTheFirstAnswerAndItsOwnPaths) {
  const ScriptAnswer first = copy(dir / "a.txt");
  ASSERT_TRUE(first.ok()) << first.out;
  const std::string token = first.out.substr(first.out.rfind(' ') + 1);
  EXPECT_EQ(first.out, "wrote " + (dir / "a.txt") + " from " + in + " " + token);
  EXPECT_EQ(TempDir::read(dir / "a.txt"), "alpha " + token.substr(0, token.size() - 1));

  // Another folder, the same output name: the kept answer, told in that folder's paths.
  TempDir other;
  const ScriptAnswer second = copy(other / "a.txt");
  ASSERT_TRUE(second.ok()) << second.out;
  EXPECT_EQ(second.out, "wrote " + (other / "a.txt") + " from " + in + " " + token);
  EXPECT_EQ(second.err, "made " + (other / "a.txt") + "\n");
  EXPECT_EQ(TempDir::read(other / "a.txt"), TempDir::read(dir / "a.txt"));
  EXPECT_EQ(runs(), 1);
}

TEST_F(Cache, AnyChangeOfWhatTheAnswerDependsOnRunsTheScriptAgain) {
  ASSERT_TRUE(copy(dir / "a.txt").ok());
  struct Change {
    const char* what;
    std::function<void(Cache&)> make;
    std::string out;
    std::string words;
  };
  const std::vector<Change> changes = {
      {"input bytes", [](Cache& c) { TempDir::write(c.in, "beta"); }, "a.txt", ""},
      {"script bytes", [](Cache& c) { TempDir::write(c.script, std::string(kCopier) + "# edited\n"); }, "a.txt", ""},
      {"a module beside it", [](Cache& c) { TempDir::write(c.dir / "helper.py", "X = 1\n"); }, "a.txt", ""},
      {"a file it reads unnamed", [](Cache& c) { TempDir::write(c.in + ".extra", "+"); }, "a.txt", ""},
      {"a word", [](Cache&) {}, "a.txt", "more"},
      {"the output's name", [](Cache&) {}, "b.txt", "more"},
  };
  int expected = 1;
  for (const Change& c : changes) {
    c.make(*this);
    const ScriptAnswer a = copy(dir / c.out, c.words);
    ASSERT_TRUE(a.ok()) << c.what << ": " << a.out;
    EXPECT_EQ(runs(), ++expected) << c.what;
    // ... and the new answer is itself kept.
    ASSERT_TRUE(copy(dir / c.out, c.words).ok());
    EXPECT_EQ(runs(), expected) << c.what;
  }
  EXPECT_EQ(TempDir::read(dir / "b.txt").substr(0, 9), "beta+more");
}

TEST_F(Cache, FailureIsToldAndNotKept) {
  TempDir::write(script, "import sys\nprint('no luck')\nprint('why', file=sys.stderr)\nsys.exit(3)\n");
  for (int i = 0; i < 2; ++i) {
    const ScriptAnswer a = copy(dir / "a.txt");
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(a.out, "no luck\n");
    EXPECT_EQ(a.err, "why\n");
  }
  EXPECT_EQ(TempDir::entries_of(cache), std::vector<std::string>{});
}

TEST_F(Cache, UnnamedPathIsRefusedAndAnswerNamingItsFolderIsMadeInPlace) {
  const ScriptAnswer refused = run_python_cached_in(cache, script, {"--from " + in, script_output(dir / "a.txt")});
  EXPECT_EQ(refused.status, -1);
  EXPECT_NE(refused.err.find(in + " is a path"), std::string::npos) << refused.err;

  // A script that writes its output's own path into it: the kept copy would name another folder.
  TempDir::write(script, "import sys\nopen(sys.argv[2], 'w').write(sys.argv[2])\n");
  ASSERT_TRUE(run_python_cached_in(cache, script, {script_input(in), script_output(dir / "a.txt")}).ok());
  EXPECT_EQ(TempDir::read(dir / "a.txt"), dir / "a.txt");
  EXPECT_EQ(TempDir::entries_of(cache), std::vector<std::string>{});
}

TEST_F(Cache, ConcurrentFirstRunsAllSeeOneAnswer) {
  constexpr int kProcesses = 6;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const std::string own = dir / ("p" + std::to_string(i));
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // all start together when the gate closes
      const ScriptAnswer a = copy(own + "/out.txt");
      TempDir::write(own + "/told", a.out.substr(a.out.rfind(' ') + 1));
      _exit(a.ok() ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string told = TempDir::read(dir / "p0/told");
  const std::string file = TempDir::read(dir / "p0/out.txt");
  ASSERT_EQ(file.substr(0, 6), "alpha ");
  EXPECT_EQ(told, file.substr(6) + "\n");
  for (int i = 1; i < kProcesses; ++i) {
    const std::string own = dir / ("p" + std::to_string(i));
    EXPECT_EQ(TempDir::read(own + "/told"), told) << i;
    EXPECT_EQ(TempDir::read(own + "/out.txt"), file) << i;
  }
  // One entry, and no half-made one left behind by the runs that came second.
  EXPECT_EQ(TempDir::entries_of(cache).size(), 1u);
  EXPECT_GE(runs(), 1);
}

}  // namespace

}  // namespace script_cache_test
