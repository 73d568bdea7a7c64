// Log lines to standard error never wait: a pipe nobody reads, a FIFO, a
// socket whose reader stalls. What cannot go out at once is dropped and the
// next line that can says how many were.
#include "platform/log_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Fills the descriptor until it takes no more, through a non-blocking
// descriptor of its own so that the one the log writes to stays blocking.
void Fill(int fd, bool socket) {
  const int own = socket ? fd : ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(own, 0);
  auto put = [&](std::size_t size) {
    const std::string chunk(size, 'x');
    return socket ? ::send(own, chunk.data(), size, MSG_DONTWAIT) : ::write(own, chunk.data(), size);
  };
  // Large pieces, then single bytes into what room is left.
  while (put(512) > 0) {
  }
  while (put(1) > 0) {
  }
  if (!socket) ::close(own);
}

// Everything readable now.
std::string ReadAll(int fd) {
  std::string got;
  char buffer[4096];
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::fcntl(fd, F_SETFL, flags);
  return got;
}

struct Stall {
  const char* name;
  // Makes the two ends: the log writes to write, the test reads read.
  bool (*make)(int& read, int& write);
  bool socket;
};
void PrintTo(const Stall& s, std::ostream* os) { *os << s.name; }

bool MakePipe(int& r, int& w) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  r = fds[0];
  w = fds[1];
  return true;
}

bool MakeFifo(int& r, int& w) {
  char dir[] = "/tmp/lvx-log-XXXXXX";
  if (!::mkdtemp(dir)) return false;
  const std::string path = std::string(dir) + "/fifo";
  if (::mkfifo(path.c_str(), 0600) != 0) return false;
  r = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  w = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // blocking, as a shell opens it
  ::unlink(path.c_str());
  ::rmdir(dir);
  if (r >= 0) ::fcntl(r, F_SETFL, ::fcntl(r, F_GETFL) & ~O_NONBLOCK);
  return r >= 0 && w >= 0;
}

bool MakeSocket(int& r, int& w) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  r = fds[0];
  w = fds[1];
  return true;
}

class LogLine : public ::testing::TestWithParam<Stall> {
 protected:
  void SetUp() override { ASSERT_TRUE(GetParam().make(read_, write_)); }
  void TearDown() override {
    plat::SetLogDescriptor(-1);
    ::close(read_);
    ::close(write_);
  }
  int read_ = -1, write_ = -1;
};

TEST_P(LogLine, AFullLogDropsTheLineAtOnceAndTheNextOneCountsIt) {
  plat::SetLogDescriptor(write_);
  ASSERT_TRUE(plat::WriteLogLine("lorvex: first"));
  EXPECT_EQ(ReadAll(read_), "lorvex: first\n");

  Fill(write_, GetParam().socket);
  const std::uint64_t before = plat::DroppedLogLines();
  // A write that waited for a reader would hang the test here.
  EXPECT_FALSE(plat::WriteLogLine("lorvex: second"));
  EXPECT_FALSE(plat::WriteLogLine("lorvex: third"));
  EXPECT_EQ(plat::DroppedLogLines(), before + 2);
  EXPECT_EQ(::fcntl(write_, F_GETFL) & O_NONBLOCK, 0) << "the shared descriptor's flags were changed";

  const std::string filler = ReadAll(read_);
  EXPECT_EQ(filler.find("lorvex"), std::string::npos);
  ASSERT_TRUE(plat::WriteLogLine("lorvex: fourth"));
  EXPECT_EQ(ReadAll(read_), "lorvex: fourth (2 earlier lines of this log could not be written)\n");
  ASSERT_TRUE(plat::WriteLogLine("lorvex: fifth"));
  EXPECT_EQ(ReadAll(read_), "lorvex: fifth\n");
}

const Stall kStalls[] = {
    {"PipeNobodyReads", MakePipe, false},
    {"FifoNobodyReads", MakeFifo, false},
    {"SocketWhoseReaderStalls", MakeSocket, true},
};
INSTANTIATE_TEST_SUITE_P(Stalls, LogLine, ::testing::ValuesIn(kStalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogLineFile, AFileTakesEveryLine) {
  char path[] = "/tmp/lvx-log-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  plat::SetLogDescriptor(fd);
  EXPECT_TRUE(plat::WriteLogLine("one"));
  EXPECT_TRUE(plat::WriteLogLine("two"));
  plat::SetLogDescriptor(-1);
  char buffer[64] = {};
  EXPECT_EQ(::pread(fd, buffer, sizeof buffer - 1, 0), 8);
  EXPECT_STREQ(buffer, "one\ntwo\n");
  ::close(fd);
}

// A terminal is written through a descriptor of its own, opened anew; a
// pseudo-terminal's master would make a new pair when opened anew, whose
// lines nobody reads: such a line counts as dropped, never as written.
TEST(LogLineTerminal, ATerminalTakesTheLineAndATerminalsMasterDropsIt) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const char* name = ::ptsname(master);
  ASSERT_TRUE(name);
  const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);

  plat::SetLogDescriptor(terminal);
  EXPECT_TRUE(plat::WriteLogLine("lorvex: on the terminal"));
  EXPECT_NE(ReadAll(master).find("lorvex: on the terminal"), std::string::npos);

  plat::SetLogDescriptor(master);
  const std::uint64_t before = plat::DroppedLogLines();
  EXPECT_FALSE(plat::WriteLogLine("lorvex: to the master"));
  EXPECT_EQ(plat::DroppedLogLines(), before + 1);
  plat::SetLogDescriptor(-1);
  ::close(terminal);
  ::close(master);
}

}  // namespace
