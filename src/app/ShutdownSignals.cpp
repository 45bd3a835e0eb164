/*
 * Turns SIGTERM and SIGINT into a call of onSignal on the Qt event loop. The handler only writes
 * one byte into a socket pair. A socket notifier on the other end reads it and runs the callback
 * outside signal context.
 */
#include "app/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onUnixSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &c, 1);
}
}  // namespace

void installShutdownSignals(std::function<void()> onSignal) {
  // If the pair cannot be made, no handler is installed and both signals keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
  ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
  auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onSignal] {
    char buf[16];
    // Drains up to 16 pending bytes per wake-up.
    [[maybe_unused]] ssize_t n = ::read(g_pipe[1], buf, sizeof buf);
    onSignal();
    Q_UNUSED(notifier);
  });
  struct sigaction sa = {};
  sa.sa_handler = onUnixSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls that the signal interrupts resume.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}
