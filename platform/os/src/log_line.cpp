#include "platform/log_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <string>

namespace plat {
namespace {

std::mutex g_mutex;
int g_fd = -1;                  // -1: standard error
std::uint64_t g_dropped = 0;    // lines dropped in all
std::uint64_t g_untold = 0;     // of them, those no written line told of yet
std::string g_rest;             // the part of a line not yet written

// How a descriptor is written without waiting; what was written, -1 when
// nothing could be (errno tells).
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      broken_ = true;
      return;
    }
    if (S_ISSOCK(st.st_mode)) {
      socket_ = true;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      // A descriptor of its own, opened anew: O_NONBLOCK on the shared one
      // would change it for every process that writes there (the shell
      // behind a terminal). A FIFO without a reader refuses the open: its
      // lines would go nowhere.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK) != 0) return;  // never waits as it is
      // A pseudo-terminal's master, opened anew, makes a new pair whose
      // lines nobody reads: its lines count as dropped.
      unsigned int pair = 0;
      if (S_ISCHR(st.st_mode) && ::ioctl(fd, TIOCGPTN, &pair) == 0) {
        broken_ = true;
        return;
      }
      own_ = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                    O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (flags >= 0 ? flags & O_APPEND : 0));
      if (own_ < 0) {
        // Without /proc a pipe is written only when it says it has room, at
        // most what it takes whole then (the rest follows with the next
        // line); a terminal, which can take less than it says, is not
        // written at all.
        if (errno == ENXIO || !S_ISFIFO(st.st_mode)) broken_ = true;
        else polled_ = true;
      }
    }
  }
  ~Writer() {
    if (own_ >= 0) ::close(own_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  ssize_t Write(std::string_view text) {
    if (broken_) {
      errno = EAGAIN;
      return -1;
    }
    pollfd room{fd_, POLLOUT, 0};
    if (polled_ && (::poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0)) {
      errno = EAGAIN;
      return -1;
    }
    if (polled_ && text.size() > PIPE_BUF) text = text.substr(0, PIPE_BUF);
    ssize_t n;
    do {
      if (socket_) n = ::send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      else n = ::write(own_ >= 0 ? own_ : fd_, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    return n;
  }

 private:
  int fd_;
  int own_ = -1;
  bool socket_ = false;
  bool broken_ = false;
  bool polled_ = false;
};

// Writes all of text as far as it goes at once: what was written.
std::size_t WriteSome(Writer& w, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = w.Write(text.substr(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

bool WriteLogLine(std::string_view text) {
  std::lock_guard lock(g_mutex);
  Writer w(g_fd >= 0 ? g_fd : STDERR_FILENO);
  if (!g_rest.empty()) {
    // A line begun is finished first, so that no two lines mix.
    g_rest.erase(0, WriteSome(w, g_rest));
    if (!g_rest.empty()) {
      ++g_dropped;
      ++g_untold;
      return false;
    }
  }
  std::string line(text);
  if (g_untold != 0)
    line += " (" + std::to_string(g_untold) + (g_untold == 1 ? " earlier line" : " earlier lines") +
            " of this log could not be written)";
  line += '\n';
  const std::size_t done = WriteSome(w, line);
  if (done == 0) {
    ++g_dropped;
    ++g_untold;
    return false;
  }
  g_untold = 0;
  if (done < line.size()) {
    g_rest = line.substr(done);
    return false;
  }
  return true;
}

std::uint64_t DroppedLogLines() {
  std::lock_guard lock(g_mutex);
  return g_dropped;
}

void SetLogDescriptor(int fd) {
  std::lock_guard lock(g_mutex);
  g_fd = fd;
  g_rest.clear();
  g_untold = 0;
}

}  // namespace plat
