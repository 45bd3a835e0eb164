// The reconnect watchdog's question: may the station be reached now?
#include <gtest/gtest.h>

#include "app/AppServices.h"

// Counts as loopback: the whole 127.x.x.x range, "localhost" in any letter case, names ending in
// ".localhost", and [::1]. A LAN address, a name that only starts with "localhost.", the empty
// string and non-URLs do not.
TEST(OnlineCheck, StationOnThisMachineNeedsNoNetwork) {
  struct Case {
    const char *url;
    bool loopback;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8000/stream.mp3", true}, {"http://127.3.4.5/x", true},
      {"http://localhost:8000/", true},           {"http://LocalHost/", true},
      {"http://radio.localhost/", true},          {"http://[::1]:8000/a", true},
      {"http://192.168.1.10/a", false},           {"http://radio.example.org/", false},
      {"http://localhost.example.org/", false},   {"", false},
      {"not a url", false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsLoopbackUrl(QString::fromLatin1(c.url)), c.loopback) << c.url;
}

// Only Offline blocks a retry, and only for a station that is not on this machine; Unknown lets
// the retry go ahead.
TEST(OnlineCheck, OnlyAReportedDisconnectStopsARetryElsewhere) {
  const QString far = QStringLiteral("http://radio.example.org/live");
  const QString near = QStringLiteral("http://127.0.0.1:8000/live");
  EXPECT_TRUE(IsStationReachable(NetworkState::Online, far));
  EXPECT_TRUE(IsStationReachable(NetworkState::Local, far));
  EXPECT_TRUE(IsStationReachable(NetworkState::Unknown, far)) << "when the system cannot tell, the retry finds out";
  EXPECT_FALSE(IsStationReachable(NetworkState::Offline, far));
  EXPECT_TRUE(IsStationReachable(NetworkState::Offline, near));
  EXPECT_FALSE(IsStationReachable(NetworkState::Offline, QString())) << "no station: only the system's answer counts";

  // setNetworkStateSource replaces where IsInternetConnected gets its state. Resetting it with {}
  // at the end keeps the replacement from reaching later tests.
  setNetworkStateSource([] { return NetworkState::Offline; });
  EXPECT_FALSE(IsInternetConnected(far));
  EXPECT_TRUE(IsInternetConnected(near));
  setNetworkStateSource([] { return NetworkState::Online; });
  EXPECT_TRUE(IsInternetConnected(far));
  setNetworkStateSource({});
}
