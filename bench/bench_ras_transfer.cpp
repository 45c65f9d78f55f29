// A 64 MiB file through the remote-access server over a Unix socket pair, each way: sent by the
// client into the transfer directory (read, checked, written beside the target and put in its
// place) and fetched back (read, checked and sent). The client here takes each group of blocks
// in one read. bench/python_socketpair_copy_bench.py times a plain copy of the same bytes
// through a socket pair in the protocol's block size and prints the ratios.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/system/timer.h"
#include "platform/ras/ras_server.h"
#include "platform/ras/ras_wire.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kFileBytes = size_t(64) << 20;

// The client's end of one connection whose other end a ras_server serves on a thread of its own.
// Both benchmarks share it, and every transfer must consume exactly the replies it causes, or the
// next one would start in the middle of a reply. A broken connection or a wrong reply aborts the
// program.
struct Session {
  fs::path root = fs::temp_directory_path() / ("bench_ras_" + std::to_string(getpid()));
  std::string bytes;
  std::string crc;
  std::unique_ptr<ras_server> server;
  std::future<ras_server::End> serving;
  int fd = -1;

  Session() {
    // Process numbers are reused, so a folder of the same name may be left from an earlier run.
    fs::remove_all(root);
    fs::create_directories(root / "transfer");
    fs::create_directories(root / "work");
    bytes.resize(kFileBytes);
    // A xorshift generator with a fixed seed gives the same bytes in each run. The seed must not
    // be zero, as the state would then stay zero.
    uint32_t s = 2463534242u;
    for (size_t i = 0; i < bytes.size(); ++i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      bytes[i] = char(s);
    }
    // Computed once here, so that the client's own checksum adds nothing to the timed transfers.
    crc = ras_crc_field(u_crc32_update(0, bytes.data(), bytes.size()));
    FILE* f = std::fopen((root / "transfer" / "fetch.bin").c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    ras_config config;
    config.transferDir = (root / "transfer").string();
    config.workDir = (root / "work").string();
    ras_hooks hooks;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
    fd = sv[0];
    server = std::make_unique<ras_server>(config, hooks);
    // The socket number is copied into the lambda because sv ends with the constructor.
    // std::launch::async is needed: a deferred call would not start, and the expect() below would
    // wait for ever.
    serving = std::async(std::launch::async, [this, s = sv[1]] { return server->serve(s, "bench(0)"); });
    put(ras_client_message(77));
    expect(ras_server_message(67));
    put(ras_client_message(71) + ras_field("bench", kRasMachineBytes) + ras_client_message(3));
  }
  // The thread uses the server until serve() returns, so the wait must come before the reset.
  ~Session() {
    put(ras_client_message(93));
    serving.wait();
    server.reset();
    close(fd);
    fs::remove_all(root);
  }
  void put(const char* p, size_t n) {
    while (n > 0) {
      // A stream socket may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a
      // closed peer into an error return instead of a SIGPIPE.
      ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
      if (w <= 0) std::abort();
      p += w;
      n -= size_t(w);
    }
  }
  void put(const std::string& s) { put(s.data(), s.size()); }
  void get(char* p, size_t n) {
    while (n > 0) {
      ssize_t r = recv(fd, p, n, 0);
      if (r <= 0) std::abort();
      p += r;
      n -= size_t(r);
    }
  }
  std::string get(size_t n) {
    std::string s(n, '\0');
    get(s.data(), n);
    return s;
  }
  // Reads just as many bytes as the expected reply has and leaves the rest for the next get(). A
  // reply that is too short blocks here rather than failing.
  void expect(const std::string& s) {
    if (get(s.size()) != s) std::abort();
  }

  void send() {
    put(ras_client_message(41));
    expect("11" + ras_server_message(49));
    put(ras_client_message(71) + ras_field(std::to_string(kFileBytes), kRasSizeBytes) +
        ras_field("sent.bin", kRasFileNameBytes));
    const size_t group = kRasBlockBytes * kRasSyncBlocks;
    for (size_t at = 0; at < kFileBytes; at += group) {
      // Each group is announced and answered before its bytes go out; min() covers a last group
      // shorter than the others.
      put(ras_client_message(22));
      expect(ras_server_message(49));
      put(bytes.data() + at, std::min(group, kFileBytes - at));
    }
    // The server must return the same checksum, so an iteration ends only after its final answer
    // has been read.
    put(ras_client_message(-2) + ras_client_message(25) + crc);
    expect(ras_server_message(25) + crc);
  }

  // The roles turn round: the server announces each group and the client answers before reading
  // it. The buffer must already hold kFileBytes. The checksum sent back is the stored one, not one
  // computed from the received bytes.
  void fetch(std::vector<char>* into) {
    put(ras_client_message(37) + ras_field("fetch.bin", kRasGetNameBytes));
    expect("11");
    put(ras_client_message(49));
    expect(ras_server_message(71) + ras_field(std::to_string(kFileBytes), kRasSizeBytes));
    const size_t group = kRasBlockBytes * kRasSyncBlocks;
    for (size_t at = 0; at < kFileBytes; at += group) {
      expect(ras_server_message(33));
      put(ras_client_message(49));
      get(into->data() + at, std::min(group, kFileBytes - at));
    }
    expect(ras_server_message(-2) + ras_server_message(25) + crc);
    put(ras_client_message(25) + crc);
  }
};

Session& session() {
  static Session s;
  return s;
}

void BM_RasSendFile(benchmark::State& state) {
  Session& s = session();
  for (auto _ : state) s.send();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
// Real time is reported because the server works on another thread, whose work the CPU time of
// this one would leave out.
BENCHMARK(BM_RasSendFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasFetchFile(benchmark::State& state) {
  Session& s = session();
  std::vector<char> into(kFileBytes);
  for (auto _ : state) s.fetch(&into);
  // Compared after the loop, off the clock, so it checks the contents of the last fetch only.
  if (std::string(into.data(), into.size()) != s.bytes) state.SkipWithError("the bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_RasFetchFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
