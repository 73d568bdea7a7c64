// Trace messages from other processes: through the viewer's socket to the
// view window's handlers; what is dropped and counted; other users; a second
// viewer; a socket left by a viewer that died.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <functional>
#include <thread>

#include "ipc_test_support.h"
#include "process_support.h"
#include "platform/ipc/trace_sender.h"
#include "viewer_fixture.h"

namespace {

using plat::ipc::Reject;
using plat::ipc::TraceMessage;
using test_support::ReadFile;

// Changes in a directory, waited for by inotify (never by sleeping).
class Watch {
 public:
  Watch(const std::string& directory, std::uint32_t events) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ok_ = fd_ >= 0 && ::inotify_add_watch(fd_, directory.c_str(), events) >= 0;
  }
  ~Watch() { ::close(fd_); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  // Whether done() came to hold, looked at after each change, within the
  // children's time limit.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::kChildTimeoutMs);
    while (ok_ && !done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return done();
      alignas(inotify_event) char events[4096];
      [[maybe_unused]] const ssize_t n = ::read(fd_, events, sizeof events);
    }
    return ok_;
  }

 private:
  int fd_;
  bool ok_ = false;
};

std::size_t CountLines(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

class ViewerSocket : public Viewer {
 protected:
  std::string SocketPath() const { return socketDir + "/" + plat::ipc::kSocketFileName; }
  // Sends raw bytes to the viewer's socket as a client of this user would.
  // An empty record keeps its connection open until the test ends: sent last
  // before a hang-up it cannot be told from the hang-up.
  void SendRaw(const std::vector<std::uint8_t>& bytes) {
    const int fd = ipc_test::ConnectRaw(SocketPath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    if (bytes.empty()) kept_.push_back(fd);
    else ::close(fd);
  }
  ~ViewerSocket() override {
    for (int fd : kept_) ::close(fd);
  }
  std::vector<int> kept_;
  static std::vector<std::uint8_t> Bytes(const plat::ipc::Datagram& d) { return {d.bytes.begin(), d.bytes.begin() + d.size}; }
  // What the loop does when the socket is readable.
  void Pump() { ui.App().Idle(); }
};

TEST_F(ViewerSocket, MessagesFromAClientReachTheViewInTheOrderSent) {
  CLorvexApp& a = Start();
  ASSERT_TRUE(a.TraceSocket.Receiving());
  plat::ipc::TraceSender client(SocketPath());
  const std::string file = dir.File("seven.txt");
  ASSERT_TRUE(client.Send(TraceMessage::kSetColor, 7, 0x00AB12, {}));
  ASSERT_TRUE(client.Send(TraceMessage::kSetDevice, 7, 5, {}));
  ASSERT_TRUE(client.Send(TraceMessage::kSetFileName, 7, 0, file));
  ASSERT_TRUE(client.Send(TraceMessage::kString, 7, 0, "cli#~01.02.2024#~12:00:00.001#~first"));
  ASSERT_TRUE(client.Send(TraceMessage::kString, 7, 0, "cli#~01.02.2024#~12:00:00.002#~second"));
  ASSERT_TRUE(client.Send(TraceMessage::kString, -5, 0, "cli#~d#~t"));
  EXPECT_EQ(List().GetItemCount(), 0) << "handled before the loop took it";
  Pump();
  EXPECT_EQ(a.Channel(7).Color, 0x00AB12u);
  EXPECT_EQ(a.Channel(7).Medium, 5u);
  EXPECT_EQ(a.Channel(7).File, file);
  ASSERT_EQ(List().GetItemCount(), 3);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"cli", "01.02.2024", "12:00:00.001", "first"}));
  EXPECT_EQ(Row(1)[3], "second");
  EXPECT_EQ(Row(2), (std::vector<std::string>{"cli", "d", "t", ""})) << "a record without its text is kept";
  EXPECT_EQ(a.TraceEntries[2]->id, 1);
  EXPECT_EQ(List().ItemLook(List().BeginPaint(), 0).text, 0x00AB12u);
  EXPECT_EQ(ReadFile(file), " cli 01.02.2024 12:00:00.001 first\r\n cli 01.02.2024 12:00:00.002 second\r\n");

  ASSERT_TRUE(client.Send(TraceMessage::kStop, 0, 0, {}));
  ASSERT_TRUE(client.Send(TraceMessage::kString, 7, 0, "cli#~d#~t#~stopped"));
  Pump();
  EXPECT_EQ(a.Stopped, 1);
  EXPECT_TRUE(Frame()->UpdateCommandState(ID_START_OUTPUT).enabled);
  EXPECT_EQ(List().GetItemCount(), 3);
  EXPECT_NE(ReadFile(file).find(" cli d t stopped\r\n"), std::string::npos) << "the file path goes on";
  ASSERT_TRUE(client.Send(TraceMessage::kStart, 0, 0, {}));
  Pump();
  EXPECT_EQ(a.Stopped, 0);
  EXPECT_EQ(a.TraceSocket.Stats()->delivered, 9u);
  EXPECT_EQ(a.TraceSocket.Stats()->TotalRejected(), 0u);
}

TEST_F(ViewerSocket, DatagramsThatAreNotTraceMessagesAreDroppedCountedAndNothingElseHappens) {
  CLorvexApp& a = Start();
  std::vector<std::uint8_t> good = Bytes(*plat::ipc::Encode(TraceMessage::kString, 1, 0, "p#~d#~t#~ok"));
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<std::uint8_t> oldVersion = good;
  oldVersion[4] = 0;  // version 0
  std::vector<std::uint8_t> newVersion = good;
  newVersion[4] = 9;
  std::vector<std::uint8_t> noise{'h', 'e', 'l', 'l', 'o'};
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back('!');
  for (const auto& bytes : {truncated, oldVersion, newVersion, noise, trailing, std::vector<std::uint8_t>{}}) SendRaw(bytes);
  SendRaw(good);
  Pump();
  const plat::ipc::ReceiveStats& stats = *a.TraceSocket.Stats();
  EXPECT_EQ(stats.Rejected(Reject::kTruncated), 2u);  // the cut one and the empty one
  EXPECT_EQ(stats.Rejected(Reject::kOldVersion), 1u);
  EXPECT_EQ(stats.Rejected(Reject::kNewVersion), 1u);
  EXPECT_EQ(stats.Rejected(Reject::kBadMagic), 1u);
  EXPECT_EQ(stats.Rejected(Reject::kMalformed), 1u);
  EXPECT_EQ(stats.delivered, 1u);
  ASSERT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(Row(0)[3], "ok");
}

TEST_F(ViewerSocket, RecordsAClientLostAreToldInTheLog) {
  CLorvexApp& a = Start();
  std::vector<std::string> log;
  a.TraceSocket.LossLog = [&](const std::string& line) { log.push_back(line); };
  {
    plat::ipc::TraceSender client(SocketPath());
    // Until the connection is full, and some more; then, once the viewer took
    // what came, one more that shows the gap.
    int sent = 0;
    while (client.Stats().Dropped(plat::ipc::SendDrop::kQueueFull) < 3 && sent < 1000000) {
      client.Send(TraceMessage::kString, 1, 0, "p#~d#~t#~" + std::to_string(sent++));
    }
    while (a.TraceSocket.Drain() > 0) {
    }
    ASSERT_TRUE(client.Send(TraceMessage::kString, 1, 0, "p#~d#~t#~last"));
    Pump();
    EXPECT_EQ(a.TraceEntries.size(), client.Stats().sent);
    EXPECT_EQ(a.TraceSocket.Stats()->lostAtSenders, 3u);
  }
  Pump();  // the client has gone
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "lorvex: 3 trace records of process " + std::to_string(::getpid()) +
                            " never arrived: 3 dropped by the client, 0 sent before it reached a viewer");
  log.clear();
  End();
  ASSERT_EQ(log.size(), 1u) << "the total once more at the end";
  EXPECT_EQ(log[0], "lorvex: trace records lost so far: 3 dropped by clients, 0 sent before they reached a viewer, 0 refused here, "
                    "0 not written to their trace files");
}

TEST_F(ViewerSocket, LossCountersAClientMadeUpAreToldBoundedNeverWrapped) {
  CLorvexApp& a = Start();
  std::vector<std::string> log;
  a.TraceSocket.LossLog = [&](const std::string& line) { log.push_back(line); };
  auto d = plat::ipc::Encode(TraceMessage::kString, 1, 0, "p#~d#~t#~x");
  plat::ipc::SetCounters(*d, UINT64_MAX, UINT64_MAX);
  SendRaw(Bytes(*d));
  Pump();
  const std::string most = std::to_string(plat::ipc::kMaxLossPerDatagram);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "lorvex: " + std::to_string(2 * plat::ipc::kMaxLossPerDatagram) + " trace records of process " +
                        std::to_string(::getpid()) + " never arrived: " + most + " dropped by the client, " + most +
                        " sent before it reached a viewer");
  EXPECT_EQ(log[1], "lorvex: trace records lost so far: " + most + " dropped by clients, " + most +
                        " sent before they reached a viewer, 0 refused here, 0 not written to their trace files");
  a.TraceSocket.LossLog = nullptr;
}

TEST_F(ViewerSocket, LinesATraceFileCannotTakeAreCountedWithTheLosses) {
  CLorvexApp& a = Start();
  std::vector<std::string> log;
  a.TraceSocket.LossLog = [&](const std::string& line) { log.push_back(line); };
  // One file in a folder that does not exist, one that another writer
  // holds locked, one that takes its lines.
  const std::string locked = dir.File("locked.txt");
  const int holder = ::open(locked.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::string files[] = {dir.File("missing/x.txt"), locked, dir.File("good.txt")};
  plat::ipc::TraceSender client(SocketPath());
  for (int id = 1; id <= 3; ++id) {
    ASSERT_TRUE(client.Send(TraceMessage::kSetDevice, id, static_cast<std::int32_t>(kMediumWindow | kMediumFile), {}));
    ASSERT_TRUE(client.Send(TraceMessage::kSetFileName, id, 0, files[id - 1]));
    ASSERT_TRUE(client.Send(TraceMessage::kString, id, 0, "p#~d#~t#~line"));
  }
  ASSERT_TRUE(client.Send(TraceMessage::kString, 2, 0, "p#~d#~t#~again"));
  Pump();
  EXPECT_EQ(List().GetItemCount(), 4) << "the list keeps every record";
  EXPECT_EQ(ReadFile(files[2]), " p d t line\r\n");
  EXPECT_EQ(a.TraceSocket.NotFiled(), 3u);
  EXPECT_EQ(a.TraceSocket.Stats()->notFiled, 3u);
  EXPECT_EQ(a.TraceSocket.Stats()->TotalLost(), 3u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "lorvex: trace records lost so far: 0 dropped by clients, 0 sent before they reached a viewer, "
                    "0 refused here, 3 not written to their trace files");
  ::close(holder);
  // A line written by automation, not through the socket, counts the same.
  ASSERT_NE(Doc(), nullptr);
  Doc()->Trace(1, "p", "d", "t", "automated");
  EXPECT_EQ(a.TraceSocket.Stats()->notFiled, 4u);
  log.clear();
  End();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(", 4 not written to their trace files"), std::string::npos) << log[0];
}

// A crowd of clients and idle ones that would take every descriptor the
// viewer may hold: the trace files still get every line.
TEST_F(ViewerSocket, ACrowdThatTakesEveryDescriptorLeavesRoomForTheTraceFiles) {
  constexpr int kIdle = 200, kSenders = 200, kRecords = 20;
  plat::ipc::RaiseDescriptorLimit();
  CLorvexApp& a = Start();
  ASSERT_TRUE(a.TraceSocket.Receiving());
  const std::string file = dir.File("crowd.txt");
  for (int id = 1; id <= kTraceChannels; ++id) {
    a.Channel(id).Medium = kMediumFile;
    a.Channel(id).File = file;
  }
  int ready = -1, release = -1, go = -1, report = -1;
  const pid_t idle = ipc_test::HoldIdleConnections(SocketPath(), kIdle, ready, release);
  ASSERT_GT(idle, 0);
  const pid_t crowd = ipc_test::RunSenders(SocketPath(), kSenders, kRecords, go, report);
  ASSERT_GT(crowd, 0);
  char byte = 0;
  ASSERT_EQ(::read(ready, &byte, 1), 1);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(ipc_test::OpenDescriptorCount() + 100);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  a.TraceSocket.Drain();  // the idle ones come first
  const bool started = ::write(go, "g", 1) == 1;
  std::uint64_t sums[2] = {0, 0};
  const bool reported = started && ::read(report, sums, sizeof sums) == static_cast<ssize_t>(sizeof sums);
  const std::uint64_t expected = static_cast<std::uint64_t>(kSenders) * kRecords;
  while (a.TraceSocket.Stats()->delivered < expected) {
    if (a.TraceSocket.Drain() > 0) continue;
    pollfd p{a.TraceSocket.Fd(), POLLIN, 0};
    if (::poll(&p, 1, test_support::kChildTimeoutMs) != 1) break;
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ::close(release);
  ::close(ready);
  ::close(go);
  ::close(report);
  ::waitpid(idle, nullptr, 0);
  ::waitpid(crowd, nullptr, 0);

  ASSERT_TRUE(reported);
  EXPECT_EQ(sums[1], 0u) << "clients were kept out";
  EXPECT_EQ(a.TraceSocket.Stats()->delivered, expected);
  EXPECT_GT(a.TraceSocket.Stats()->connectionsEvicted, 0u) << "idle ones had to make room";
  EXPECT_EQ(CountLines(ReadFile(file)), expected) << "lines were lost";
  EXPECT_EQ(a.TraceSocket.NotFiled(), 0u);
}

// The viewer program with its standard error on a pipe or FIFO that is full
// and nobody reads (as a terminal paused with Ctrl+S or a stalled log reader):
// its loss lines must not stop it.
struct StalledLog {
  const char* name;
  bool fifo;
};
void PrintTo(const StalledLog& s, std::ostream* os) { *os << s.name; }

class ViewerWithAStalledLog : public ViewerSocket, public ::testing::WithParamInterface<StalledLog> {};

TEST_P(ViewerWithAStalledLog, TracesGoOnAndTheViewerEndsOnSigterm) {
  int readEnd = -1, writeEnd = -1;
  if (GetParam().fifo) {
    const std::string fifo = dir.File("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writeEnd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  ASSERT_GE(readEnd, 0);
  ASSERT_GE(writeEnd, 0);
  ::fcntl(readEnd, F_SETFL, O_NONBLOCK);  // the test reads what is there, never waits
  // Full to the brim before the viewer starts; it gets the blocking end.
  ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  for (const std::string chunk(512, '.'); ::write(writeEnd, chunk.data(), chunk.size()) > 0;) {
  }
  while (::write(writeEnd, ".", 1) > 0) {
  }
  ::fcntl(writeEnd, F_SETFL, 0);

  ASSERT_TRUE(plat::ipc::MakePrivateDirectory(socketDir).ok());
  Watch bind(socketDir, IN_CREATE);
  test_support::Child viewer({LORVEX_PROGRAM, "--headless"}, false, writeEnd);
  ::close(writeEnd);
  ASSERT_TRUE(bind.Until([&] { return ipc_test::Exists(SocketPath()); })) << "the viewer program never bound its socket";

  // A client whose numbers show 5 records it lost: the viewer has a loss
  // line to write. It stays connected until the end, so that the total is
  // the only line before the last one.
  // The socket is bound a moment before it listens: until then a connection
  // is refused, and tried again at once.
  int lossy = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::kChildTimeoutMs);
  while ((lossy = ipc_test::ConnectRaw(SocketPath())) < 0 && errno == ECONNREFUSED &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_GE(lossy, 0) << std::strerror(errno);
  auto gap = plat::ipc::Encode(TraceMessage::kString, 1, 0, "p#~d#~t#~after a gap");
  plat::ipc::SetCounters(*gap, 5, 0);
  ASSERT_EQ(::send(lossy, gap->bytes.data(), gap->size, 0), static_cast<ssize_t>(gap->size));
  // Then traces into a file: the first one is handed out after the one that
  // told the loss, so once it is filed the viewer has tried its loss line.
  const std::string file = dir.File("after.txt");
  Watch written(dir.path(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
  plat::ipc::TraceSender client(SocketPath());
  ASSERT_TRUE(client.Send(TraceMessage::kSetDevice, 2, static_cast<std::int32_t>(kMediumFile), {}));
  ASSERT_TRUE(client.Send(TraceMessage::kSetFileName, 2, 0, file));
  ASSERT_TRUE(client.Send(TraceMessage::kString, 2, 0, "p#~d#~t#~0"));
  EXPECT_TRUE(written.Until([&] { return CountLines(ReadFile(file)) == 1; })) << "the viewer stopped taking traces";
  for (int i = 1; i < 3; ++i) ASSERT_TRUE(client.Send(TraceMessage::kString, 2, 0, "p#~d#~t#~" + std::to_string(i)));
  EXPECT_TRUE(written.Until([&] { return CountLines(ReadFile(file)) == 3; })) << "the viewer stopped taking traces";

  // Someone reads the log again: what is left is the filling.
  std::string log;
  char buffer[4096];
  for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(log.find("lorvex"), std::string::npos);
  ::kill(viewer.Pid(), SIGTERM);
  EXPECT_EQ(viewer.Wait(test_support::kChildTimeoutMs), 0) << "the viewer did not end on SIGTERM";
  log.clear();
  for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
  ::close(readEnd);
  ::close(lossy);
  // The total at the end went out, and says that the one before it did not.
  EXPECT_EQ(log, "lorvex: trace records lost so far: 5 dropped by clients, 0 sent before they reached a viewer, "
                 "0 refused here, 0 not written to their trace files (1 earlier line of this log could not be written)\n");
}

const StalledLog kStalledLogs[] = {{"FullPipe", false}, {"FifoNobodyReads", true}};
INSTANTIATE_TEST_SUITE_P(Logs, ViewerWithAStalledLog, ::testing::ValuesIn(kStalledLogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerSocket, MessagesTakenAfterTheViewWentAreCountedAsUndelivered) {
  CLorvexApp& a = Start();
  ASSERT_TRUE(a.TraceSocket.Receiving());
  Frame()->DestroyWindow();
  plat::ipc::TraceSender client(SocketPath());
  ASSERT_TRUE(client.Send(TraceMessage::kString, 1, 0, "p#~d#~t#~lost"));
  ASSERT_TRUE(client.Send(TraceMessage::kStop, 0, 0, {}));
  Pump();
  EXPECT_TRUE(a.TraceEntries.empty());
  EXPECT_EQ(a.Stopped, 0);
  EXPECT_EQ(a.TraceSocket.Stats()->delivered, 2u);
  EXPECT_EQ(a.TraceSocket.Undelivered(), 2u);
}

TEST_F(ViewerSocket, AnotherUserCanNeitherReachTheSocketNorNameATraceFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  CLorvexApp& a = Start();
  a.Channel(2).Medium = 5;
  a.Channel(2).File = dir.File("mine.txt");
  const plat::ipc::Datagram d = *plat::ipc::Encode(TraceMessage::kSetFileName, 2, 0, "/root/.bashrc");
  sockaddr_un address{};
  socklen_t length = 0;
  ASSERT_TRUE(plat::ipc::MakeSocketAddress(SocketPath(), address, length));
  // The private directory keeps the other user from connecting at all; with
  // it opened by mistake, the connection's peer credentials tell the viewer
  // who connected, and it is refused.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(ipc_test::kOtherUid) != 0 || ::setuid(ipc_test::kOtherUid) != 0) _exit(100);
    const int direct = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    _exit(::connect(direct, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Every directory on the way, up to /tmp, opened to others for the passage.
  for (std::string up = socketDir; up.size() > 4 && up.rfind('/') > 0; up.resize(up.rfind('/')))
    ASSERT_EQ(::chmod(up.c_str(), 0711), 0) << up;
  ASSERT_EQ(::chmod(SocketPath().c_str(), 0777), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(ipc_test::kOtherUid) != 0 || ::setuid(ipc_test::kOtherUid) != 0) _exit(100);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(2);
    _exit(::send(fd, d.bytes.data(), d.size, MSG_DONTWAIT) == static_cast<ssize_t>(d.size) ? 0 : 1);
  }
  ::waitpid(other, &status, 0);
  ASSERT_EQ(::chmod(socketDir.c_str(), 0700), 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  Pump();
  EXPECT_EQ(a.Channel(2).File, dir.File("mine.txt"));
  EXPECT_EQ(a.TraceSocket.Stats()->Rejected(Reject::kForeignUser), 1u);
  // The same message from this user is taken.
  SendRaw(Bytes(*plat::ipc::Encode(TraceMessage::kSetFileName, 2, 0, dir.File("new.txt"))));
  Pump();
  EXPECT_EQ(a.Channel(2).File, dir.File("new.txt"));
}

TEST_F(ViewerSocket, ASecondViewerRunsWithoutTracesAndSaysSoOnceWhenAPersonStartedIt) {
  plat::ipc::ReceiverOpen first = plat::ipc::TraceReceiver::OpenIn(socketDir);
  ASSERT_TRUE(first.receiver);
  ui.ExpectBox("Ein anderer Lorvex empf\xc3\xa4ngt bereits die Trace-Meldungen.")
      .Caption("Lorvex")
      .Flags(plat::MB_OK | plat::MB_ICONINFORMATION);
  CLorvexApp& a = Start();
  EXPECT_FALSE(a.TraceSocket.Receiving());
  EXPECT_EQ(a.TraceSocket.OpenResult(), plat::ipc::OpenError::kInUse);
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(Frame()->IsWindowVisible()) << "the second viewer still runs";
  plat::ipc::TraceSender client(SocketPath());
  ASSERT_TRUE(client.Send(TraceMessage::kString, 1, 0, "p#~d#~t#~for the first"));
  Pump();
  EXPECT_EQ(List().GetItemCount(), 0);
  std::vector<plat::ipc::TraceDatagram> got;
  first.receiver->Drain([&](const plat::ipc::TraceDatagram& d) { got.push_back(d); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "p#~d#~t#~for the first");
  End();
  EXPECT_EQ(ui.Boxes().size(), 1u);

  // Started for a client, it runs without a word.
  CLorvexApp& b = Start({"/Automation"});
  EXPECT_FALSE(b.TraceSocket.Receiving());
  EXPECT_EQ(ui.Boxes().size(), 1u);
  End();

  // The first one gone, the next viewer receives.
  first.receiver.reset();
  CLorvexApp& c = Start();
  EXPECT_TRUE(c.TraceSocket.Receiving());
}

TEST_F(ViewerSocket, ASocketLeftByAViewerThatDiedIsReplaced) {
  ASSERT_TRUE(ipc_test::LeaveStaleSocket(socketDir, SocketPath()));
  CLorvexApp& a = Start();
  ASSERT_TRUE(a.TraceSocket.Receiving());
  plat::ipc::TraceSender client(SocketPath());
  ASSERT_TRUE(client.Send(TraceMessage::kString, 1, 0, "p#~d#~t#~after the crash"));
  Pump();
  ASSERT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(Row(0)[3], "after the crash");
  End();
  EXPECT_FALSE(ipc_test::Exists(SocketPath())) << "an ended viewer leaves its socket behind";
}

TEST_F(ViewerSocket, TheSocketOfAViewerProgramThatWasKilledIsTakenOverByTheNextViewer) {
  ASSERT_TRUE(plat::ipc::MakePrivateDirectory(socketDir).ok());
  Watch bind(socketDir, IN_CREATE);
  test_support::Child killed({LORVEX_PROGRAM, "--headless"});
  // The socket is made when the program has started up.
  ASSERT_TRUE(bind.Until([&] { return ipc_test::Exists(SocketPath()); })) << "the viewer program never bound its socket";
  ::kill(killed.Pid(), SIGKILL);
  EXPECT_EQ(killed.Wait(test_support::kChildTimeoutMs), 128 + SIGKILL);
  ASSERT_TRUE(ipc_test::Exists(SocketPath())) << "nothing stale to take over";

  CLorvexApp& a = Start();
  ASSERT_TRUE(a.TraceSocket.Receiving());
  plat::ipc::TraceSender client(SocketPath());
  ASSERT_TRUE(client.Send(TraceMessage::kString, 1, 0, "p#~d#~t#~after the kill"));
  Pump();
  ASSERT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(Row(0)[3], "after the kill");
}

TEST_F(ViewerSocket, AViewerThatCannotTrustItsSocketDirectorySaysWhy) {
  ASSERT_EQ(::mkdir(socketDir.c_str(), 0755), 0);  // open to others: refused, never repaired
  ui.ExpectBox("Lorvex kann keine Trace-Meldungen empfangen.\n" + socketDir + " is open to other users")
      .Caption("Lorvex")
      .Flags(plat::MB_OK | plat::MB_ICONEXCLAMATION);
  CLorvexApp& a = Start();
  EXPECT_FALSE(a.TraceSocket.Receiving());
  EXPECT_EQ(a.TraceSocket.OpenResult(), plat::ipc::OpenError::kDirectory);
}

}  // namespace
