// The readers of the asphere job, the gauge's materials and the stage pattern against what a
// path may name besides a small regular file: a FIFO nobody writes, a device that reads as zeros
// without end, and a sparse file far larger than the format holds. Each is refused at once, with a
// message that names the file and says why.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "files/asphere_job.h"
#include "files/ftp_materials.h"
#include "instrument/motion/pattern_file.h"
#include "support/capture_printf.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace special_file_readers_test {

namespace {

struct Outcome {
  int result = 0;
  std::string message;
};

// Runs read on a thread of its own and waits at most two seconds for it: a reader that hangs
// is reported, and left behind, rather than holding the whole program.
bool readsPromptly(const std::function<Outcome()>& read, Outcome* out) {
  auto done = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> answer = done->get_future();
  std::thread([read, done] { done->set_value(read()); }).detach();
  if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return false;
  *out = answer.get();
  return true;
}

enum class Kind { kFifo, kDevice, kSparse };

// Makes the file at path: a FIFO, a zero device (a node where this process may make one, else a
// link to the system's own), or a sparse file of bytes.
bool makeFile(Kind kind, const std::string& path, off_t bytes) {
  switch (kind) {
    case Kind::kFifo:
      return make_special(Special::kFifo, path);
    case Kind::kDevice:
      return make_special(Special::kDevice, path) || symlink("/dev/zero", path.c_str()) == 0;
    case Kind::kSparse: {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const bool made = fd >= 0 && ftruncate(fd, bytes) == 0;
      if (fd >= 0) close(fd);
      return made;
    }
  }
  return false;
}

TEST(SpecialFileReaders, RefuseWhatIsNoSmallRegularFileAtOnce) {
  struct Reader {
    const char* name;
    const char* file;
    std::function<Outcome(const std::string&)> read;
  } readers[] = {
      {"asphere job", "job.asj",
       [](const std::string& path) {
         auto job = std::make_unique<aspJob>();
         char message[512] = "";
         Outcome o;
         o.result = asp_load_job_file(job.get(), path.c_str(), message);
         o.message = message;
         return o;
       }},
      {"materials", "materials.txt",
       [](const std::string& path) {
         CapturePrintf cap;
         ftpMaterial* table = nullptr;
         Outcome o;
         o.result = ftp_read_materials_file(path.c_str(), &table);
         o.message = cap.text();
         return o;
       }},
      {"pattern", "stage.pat",
       [](const std::string& path) {
         StagePatternRec r;
         int32_t lin = 0, ang = 0;
         Outcome o;
         o.result = sc_read_pattern_file(path, &r, &lin, &ang, &o.message);
         return o;
       }},
  };
  struct File {
    const char* what;
    Kind kind;
    off_t bytes;
    const char* why;
  } files[] = {
      {"a FIFO without a writer", Kind::kFifo, 0, "a FIFO, not a regular file"},
      {"a zero device", Kind::kDevice, 0, "a device, not a regular file"},
      {"a sparse file of 3 GB", Kind::kSparse, off_t(3) << 30, "larger than 1 MiB"},
      {"a file one byte too large", Kind::kSparse, (off_t(1) << 20) + 1, "larger than 1 MiB"},
  };
  for (const Reader& reader : readers) {
    for (const File& file : files) {
      SCOPED_TRACE(std::string(reader.name) + ", " + file.what);
      TempDir dir;
      const std::string path = dir / reader.file;
      ASSERT_TRUE(makeFile(file.kind, path, file.bytes));
      Outcome o;
      const auto t0 = std::chrono::steady_clock::now();
      ASSERT_TRUE(readsPromptly([read = reader.read, path] { return read(path); }, &o)) << "the reader hangs";
      EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
      EXPECT_NE(o.result, 0);
      EXPECT_NE(o.message.find(path), std::string::npos) << o.message;
      EXPECT_NE(o.message.find(file.why), std::string::npos) << o.message;
    }
  }
}

}  // namespace

}  // namespace special_file_readers_test
