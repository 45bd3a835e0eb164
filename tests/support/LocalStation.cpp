/*
 * Drives the station script, which runs icecast2 and its sources, through one short process per
 * command. The constructor makes a temporary folder, writes any titles to a file there, picks a
 * free loopback port and runs start. Later calls such as setTitle, stall or stopSource run further
 * commands against the same folder, and the destructor runs stop and then deletes the folder.
 * Every command waits for the script to exit and succeeds only on a normal exit with code 0.
 */
#include "LocalStation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#ifndef KESTROVA_STATION_SCRIPT
#define KESTROVA_STATION_SCRIPT "tests/station/station"
#endif

namespace {

// Binds a socket to port 0 on loopback so the kernel picks a free port, reads that port back and
// closes the socket; it returns 0 if any step fails. The port is known to be free only at that
// moment.
int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

}  // namespace

bool LocalStation::available(std::string *why) {
  std::string missing;
  for (const char *p : {"icecast2", "ffmpeg", "curl", "setsid"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) missing += std::string(missing.empty() ? "" : ", ") + p;
  if (!missing.empty()) {
    if (why) *why = "not installed: " + missing + " (run scripts/deps)";
    return false;
  }
  if (!QFileInfo::exists(QStringLiteral(KESTROVA_STATION_SCRIPT))) {
    if (why) *why = "station script missing: " KESTROVA_STATION_SCRIPT;
    return false;
  }
  return true;
}

LocalStation::LocalStation() : LocalStation(Options{}) {}

LocalStation::LocalStation(const Options &options) : options_(options) {
  mounts_ = options_.mounts;
  // The default mount is added before anything can fail, so mount() always finds a first entry.
  if (mounts_.empty()) mounts_.push_back("stream." + options_.format);
  std::string why;
  if (!available(&why)) {
    error_ = why;
    return;
  }
  // mkdtemp replaces the Xs in place, so tmpl then holds the new folder's path.
  char tmpl[] = "/tmp/kestrova-station-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    error_ = "cannot create a temporary folder";
    return;
  }
  dir_ = tmpl;
  std::string joined;
  for (const auto &m : mounts_) joined += (joined.empty() ? "" : ",") + m;
  if (!options_.titles.empty()) {
    QFile f(QString::fromStdString(dir_ + "/titles-in.txt"));
    if (f.open(QIODevice::WriteOnly))
      for (const auto &t : options_.titles) f.write((t + "\n").c_str());
  }
  // A port found free can be taken by someone else before icecast binds it: retry.
  for (int attempt = 0; attempt < 5 && !ok_; ++attempt) {
    port_ = freeLoopbackPort();
    std::vector<std::string> args = {"start", "--port", std::to_string(port_), "--dir", dir_,
                                     "--format", options_.format, "--mounts", joined,
                                     "--title-every", std::to_string(options_.titleEvery),
                                     "--bitrate", std::to_string(options_.bitrate)};
    if (options_.metaint > 0) args.insert(args.end(), {"--metaint", std::to_string(options_.metaint)});
    if (!options_.charset.empty()) args.insert(args.end(), {"--charset", options_.charset});
    if (!options_.name.empty()) args.insert(args.end(), {"--name", options_.name});
    if (!options_.titles.empty()) args.insert(args.end(), {"--titles", dir_ + "/titles-in.txt"});
    if (!options_.feed.empty()) args.insert(args.end(), {"--feed", options_.feed});
    std::string out;
    // started_ is set before the start command so that stop() still sends the stop command after a
    // failed start.
    started_ = true;
    ok_ = run(args, &out);
    // error_ keeps the most recent failure's output, even if a later attempt succeeds.
    if (!ok_) error_ = "station did not start: " + out;
  }
}

LocalStation::~LocalStation() {
  stop();
  if (!dir_.empty()) QDir(QString::fromStdString(dir_)).removeRecursively();
}

void LocalStation::stop() {
  // Clearing both flags makes a second stop(), such as the destructor's after an explicit one, do
  // nothing.
  if (!started_) return;
  run({"stop", "--dir", dir_});
  started_ = false;
  ok_ = false;
}

std::string LocalStation::mount(const std::string &m) const { return m.empty() ? mounts_.front() : m; }

std::string LocalStation::url(const std::string &m) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + mount(m);
}

bool LocalStation::setTitle(const std::string &text, const std::string &m) {
  // Each control command fails without running the script when the station was never started or
  // has been stopped.
  return started_ && run({"title", "--dir", dir_, "--mount", mount(m), "--", text});
}

bool LocalStation::stopSource(const std::string &m) {
  return started_ && run({"stop-source", "--dir", dir_, "--mount", mount(m)});
}

bool LocalStation::stall(double seconds, const std::string &m) {
  return started_ && run({"stall", "--dir", dir_, "--mount", mount(m), "--", std::to_string(seconds)});
}

bool LocalStation::startSource(const std::string &m, const std::string &title) {
  if (!started_) return false;
  std::vector<std::string> args = {"start-source", "--dir", dir_, "--mount", mount(m)};
  if (!title.empty()) args.insert(args.end(), {"--", title});
  return run(args);
}

bool LocalStation::run(const std::vector<std::string> &args, std::string *out) const {
  QStringList list;
  for (const auto &a : args) list << QString::fromStdString(a);
  QProcess p;
  // Merged channels let the caller's out receive stdout and stderr together.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(KESTROVA_STATION_SCRIPT), list);
  if (!p.waitForStarted(10000)) {
    if (out) *out = "cannot run " KESTROVA_STATION_SCRIPT;
    return false;
  }
  // A script still running after 60 seconds is killed and counts as failed, so a hung command
  // cannot block the test indefinitely.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(2000);
    if (out) *out = "station script did not finish";
    return false;
  }
  if (out) *out = p.readAll().toStdString();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
