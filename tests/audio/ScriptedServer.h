/*
 * Opens a loopback listening socket on a port the kernel picks and runs an accept thread. For each
 * connection, that thread starts a worker which reads until the blank line that ends the request
 * head, then hands the socket to the handler. Handlers write through send(), which keeps checking
 * stop_. The destructor sets stop_, joins the acceptor, and shuts every client socket down so that
 * blocked workers wake. Only after joining the workers does it close the descriptors. clients_ and
 * workers_ are shared between threads under m_.
 */
#pragma once
// A loopback TCP server for bad-input tests: every connection runs the
// test's handler on its own thread with the request head already read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

class ScriptedServer {
 public:
  using Handler = std::function<void(int fd, const std::string &request, ScriptedServer &server)>;

  explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address is zeroed, so bind asks for port 0. getsockname then overwrites a with the bound
    // address, and that is where the kernel-chosen port is read back from.
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    acceptor_.join();
    {
      std::lock_guard lk(m_);
      for (int c : clients_) ::shutdown(c, SHUT_RDWR);
    }
    for (auto &t : workers_) t.join();
    for (int c : clients_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }
  std::string url(const std::string &path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool stopping() const { return stop_; }
  int connections() const { return accepted_; }

  // Sends everything unless the peer went away or the server stops. Never raises SIGPIPE.
  bool send(int fd, const std::string &data) { return send(fd, data.data(), data.size()); }
  bool send(int fd, const char *p, size_t n) {
    while (n > 0 && !stop_) {
      pollfd pf{fd, POLLOUT, 0};
      // The 100 ms poll timeout lets the loop see stop_ instead of blocking inside send on a full
      // socket buffer.
      if (::poll(&pf, 1, 100) <= 0) continue;
      ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      p += w;
      n -= size_t(w);
    }
    return n == 0;
  }
  // Holds the connection open without sending until the server stops.
  void hold() {
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd pf{fd_, POLLIN, 0};
      if (::poll(&pf, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++accepted_;
      std::lock_guard lk(m_);
      clients_.push_back(c);
      workers_.emplace_back([this, c] {
        std::string req;
        char buf[1024];
        // Reading ends at the blank line, at 64 KiB, or on stop. A peer that closes early makes
        // recv return 0 or less, and the worker returns without calling the handler.
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536 && !stop_) {
          pollfd pf{c, POLLIN, 0};
          if (::poll(&pf, 1, 50) <= 0) continue;
          ssize_t r = ::recv(c, buf, sizeof buf, 0);
          if (r <= 0) return;
          req.append(buf, size_t(r));
        }
        handler_(c, req, *this);
        ::shutdown(c, SHUT_WR);
      });
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex m_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
};

}  // namespace enginetest
