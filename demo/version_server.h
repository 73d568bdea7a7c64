#pragma once
// A web server on this machine for the demo's version check: 127.0.0.1 on a
// port of its own, answering every request with one version file, but only
// once the demo lets it (Answer), so that the check can be seen under way.
// It stops when destroyed, and never blocks for longer than a moment.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace demo {

class HeldVersionServer {
 public:
  explicit HeldVersionServer(std::string versionFile) : file_(std::move(versionFile)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~HeldVersionServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  HeldVersionServer(const HeldVersionServer&) = delete;
  HeldVersionServer& operator=(const HeldVersionServer&) = delete;

  // "http://127.0.0.1:<port>", or empty when no port could be had.
  std::string Base() const { return port_ ? "http://127.0.0.1:" + std::to_string(port_) : std::string(); }
  // A request has come (and waits for its answer).
  bool Asked() const { return asked_; }
  // The answers go from now on.
  void Answer() { answer_ = true; }

 private:
  bool Readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (Readable(listen_)) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buf[2048];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && Readable(fd)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      asked_ = true;
      while (!answer_ && !stop_) ::poll(nullptr, 0, 20);
      const std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(file_.size()) + "\r\n\r\n" + file_;
      for (std::size_t done = 0; done < reply.size() && !stop_;) {
        const ssize_t n = ::send(fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
  }

  std::string file_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false}, asked_{false}, answer_{false};
  std::thread thread_;
};

}  // namespace demo
