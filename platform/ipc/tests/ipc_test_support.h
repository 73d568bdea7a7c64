#pragma once
// Helpers shared by the trace socket tests: a private temporary directory, a
// scoped environment variable, raw connections, and child processes that hold
// idle connections or send as a crowd.

#include <dirent.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ipc/socket_directory.h"
#include "platform/ipc/trace_receiver.h"
#include "platform/ipc/trace_sender.h"

namespace ipc_test {

// A fresh directory under /tmp (short paths: a socket path has room for 107
// bytes), removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/lvx-test-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Open descriptors of this process.
inline int OpenDescriptorCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// A socket bound at this path in a private directory and closed without
// removing its file, as a viewer that crashed leaves it. False on failure.
inline bool LeaveStaleSocket(const std::string& directory, const std::string& path) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!plat::ipc::MakePrivateDirectory(directory).ok() ||
      !plat::ipc::MakeSocketAddress(path, address, length))
    return false;
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  close(fd);
  return bound && Exists(path);
}

// A connection to the viewer's socket as a client makes it, its
// credentials passed with every message; -1 when it cannot connect.
inline int ConnectRaw(const std::string& path) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!plat::ipc::MakeSocketAddress(path, address, length)) return -1;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// An uid other than ours that exists on every Debian system.
inline constexpr uid_t kOtherUid = 65534;  // nobody

// A child process running body(from_parent, to_parent) and exiting with its
// answer; the parent gets the other ends: to_child and from_child.
template <typename Body>
inline pid_t ForkWithPipes(int& to_child, int& from_child, Body body) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(up[0]);
    close(down[1]);
    _exit(body(down[0], up[1]));
  }
  close(up[1]);
  close(down[0]);
  from_child = up[0];
  to_child = down[1];
  return pid;
}

// A child process that holds count connections to the socket, sending
// nothing, until its pipe closes; ready gets a byte once they are made.
inline pid_t HoldIdleConnections(const std::string& path, int count, int& ready, int& release) {
  return ForkWithPipes(release, ready, [&](int from_parent, int to_parent) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) fds.push_back(ConnectRaw(path));
    char c = 'r';
    if (write(to_parent, &c, 1) != 1) return 1;
    while (read(from_parent, &c, 1) > 0) {
    }
    return 0;
  });
}

// A child process with count senders of their own, each sending records
// messages once go gets a byte; writes the sums of what they sent and
// dropped to report, and keeps the senders connected until go closes.
inline pid_t RunSenders(const std::string& path, int count, int records, int& go, int& report) {
  return ForkWithPipes(go, report, [&](int from_parent, int to_parent) {
    char c = 0;
    if (read(from_parent, &c, 1) != 1) return 1;
    std::vector<std::unique_ptr<plat::ipc::TraceSender>> senders;
    for (int i = 0; i < count; ++i) senders.push_back(std::make_unique<plat::ipc::TraceSender>(path));
    for (int r = 0; r < records; ++r)
      for (auto& s : senders) s->Send(plat::ipc::TraceMessage::kString, r, 0, "from the crowd");
    std::uint64_t sums[2] = {0, 0};
    for (auto& s : senders) {
      sums[0] += s->Stats().sent;
      sums[1] += s->Stats().TotalDropped();
    }
    if (write(to_parent, sums, sizeof sums) != sizeof sums) return 1;
    while (read(from_parent, &c, 1) > 0) {
    }
    return 0;
  });
}

// A receiver's directory of its own per test, and the receiver opened in it.
class ReceiverTest : public ::testing::Test {
 protected:
  std::string dir() const { return tmp_ / "lorvex"; }
  std::string socket_path() const { return dir() + "/" + plat::ipc::kSocketFileName; }

  std::unique_ptr<plat::ipc::TraceReceiver> OpenReceiver() {
    plat::ipc::ReceiverOpen r = plat::ipc::TraceReceiver::OpenIn(dir());
    EXPECT_EQ(r.error, plat::ipc::OpenError::kNone) << r.message;
    return std::move(r.receiver);
  }

  TempDir tmp_;
};

}  // namespace ipc_test
