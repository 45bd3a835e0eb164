// The audio test double: the behaviour that window tests build on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "audio/fake/FakeAudio.h"

namespace {

// The fields are atomic because a sync may run on a worker thread. thread is only read after that
// worker has been joined.
struct SyncRecord {
  std::atomic<int> calls{0};
  std::atomic<DWORD> channel{0};
  std::thread::id thread;
};

// user is the SyncRecord given to BASS_ChannelSetSync. Each call stores the channel and the
// calling thread, then counts itself.
void recordSync(HSYNC, DWORD channel, DWORD, void *user) {
  auto *r = static_cast<SyncRecord *>(user);
  r->channel = channel;
  r->thread = std::this_thread::get_id();
  ++r->calls;
}

class FakeAudioTest : public ::testing::Test {
 protected:
  // Each test gets a new FakeAudio and routes the BASS_ calls to it.
  void SetUp() override { setAudioApi(&fake); }
  FakeAudio fake;
};

TEST_F(FakeAudioTest, PositionScriptAdvancesOnEndQueriesAndLastTripleSticks) {
  // Each triple is end, download and current. An END query moves to the next triple, and the last
  // triple repeats from then on.
  fake.positionScript = {{1000, 100, 0}, {1000, 500, 100}, {QWORD(-1), 900, 200}};
  HSTREAM h = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  ASSERT_NE(h, 0u);
  // Before the first END query, DOWNLOAD and CURRENT report the first triple.
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), 100u);
  struct Pass { QWORD end, download, current; };
  // The fourth pass repeats the third, which shows that the last triple sticks.
  for (Pass want : {Pass{1000, 100, 0}, Pass{1000, 500, 100}, Pass{QWORD(-1), 900, 200}, Pass{QWORD(-1), 900, 200}}) {
    EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), want.end);
    EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), want.download);
    EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT), want.current);
  }
  // The script belongs to the stream it was copied into: a new stream starts over.
  HSTREAM h2 = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  // Handles grow with each creation, and h2 reads its script from the first triple again.
  EXPECT_GT(h2, h);
  EXPECT_EQ(BASS_StreamGetFilePosition(h2, BASS_FILEPOS_END), 1000u);
}

TEST_F(FakeAudioTest, SyncsFireOnlyForTheirTypeAndFromAnotherThreadWhenAsked) {
  HSTREAM h = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  SyncRecord meta, download, wma;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, recordSync, &meta), 0u);
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, recordSync, &download), 0u);
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_WMA_META, 0, recordSync, &wma), 0u);

  // setMeta stores the tag and fires only the META sync. Without fireOnThread, it fires on the
  // caller's thread.
  EXPECT_TRUE(fake.setMeta(h, "StreamTitle='A - B';"));
  EXPECT_EQ(meta.calls, 1);
  EXPECT_EQ(meta.channel, h);
  EXPECT_EQ(meta.thread, std::this_thread::get_id());
  EXPECT_EQ(download.calls + wma.calls, 0);
  EXPECT_STREQ(BASS_ChannelGetTags(h, BASS_TAG_META), "StreamTitle='A - B';");

  fake.fireOnThread = true;
  EXPECT_TRUE(fake.endDownload(h));
  EXPECT_EQ(download.calls, 1);  // joined before endDownload returns
  EXPECT_NE(download.thread, std::this_thread::get_id());
  // With fire false, the tag is stored but no sync runs.
  EXPECT_TRUE(fake.setWmaMeta(h, "caption=X", /*fire=*/false));
  EXPECT_EQ(wma.calls, 0);
  EXPECT_STREQ(BASS_ChannelGetTags(h, BASS_TAG_WMA_META), "caption=X");
  EXPECT_EQ(meta.calls, 1);

  // A freed stream fires nothing.
  EXPECT_TRUE(BASS_StreamFree(h));
  // Once the stream is freed, setMeta reports false and the META count stays at 1.
  EXPECT_FALSE(fake.setMeta(h, "StreamTitle='C';"));
  EXPECT_EQ(meta.calls, 1);
}

TEST_F(FakeAudioTest, SyncCallbackMayCallBackIntoTheDouble) {
  // The mutex is not held while a sync runs.
  static HSTREAM seen = 0;
  static std::string title;
  fake.fireOnThread = true;
  HSTREAM h = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  // The callback calls back into BASS_ChannelGetTags. That would deadlock if the double held its
  // lock while firing.
  BASS_ChannelSetSync(h, BASS_SYNC_META, 0, [](HSYNC, DWORD ch, DWORD, void *) {
    seen = ch;
    title = BASS_ChannelGetTags(ch, BASS_TAG_META);
  }, nullptr);
  fake.setMeta(h, "StreamTitle='Z';");
  EXPECT_EQ(seen, h);
  EXPECT_EQ(title, "StreamTitle='Z';");
}

TEST_F(FakeAudioTest, TagsStartFromDefaultsAndPointersSurviveLaterChanges) {
  // These defaults are given to each stream as it is created.
  fake.nextMeta = "StreamTitle='First';";
  fake.nextWmaTags = {"Title=a", "Author=b"};
  HSTREAM wma = BASS_StreamCreateURL("http://wma", 0, 0, nullptr, nullptr);
  const char *list = BASS_ChannelGetTags(wma, BASS_TAG_WMA);
  ASSERT_NE(list, nullptr);
  // The WMA list is NUL-separated and ends with an extra NUL: 8 + 9 + 1 = 18 bytes.
  EXPECT_EQ(std::string(list, 18), std::string("Title=a\0Author=b\0\0", 18));

  const char *first = BASS_ChannelGetTags(wma, BASS_TAG_META);
  fake.setMeta(wma, "StreamTitle='Second';");
  EXPECT_STREQ(first, "StreamTitle='First';");  // valid until the next query of that type
  EXPECT_STREQ(BASS_ChannelGetTags(wma, BASS_TAG_META), "StreamTitle='Second';");

  // With the defaults cleared, a new stream has no META tags (error NOTAVAIL) and no WMA list.
  fake.nextMeta.reset();
  fake.nextWmaTags.clear();
  HSTREAM plain = BASS_StreamCreateURL("http://mp3", 0, 0, nullptr, nullptr);
  EXPECT_EQ(BASS_ChannelGetTags(plain, BASS_TAG_META), nullptr);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
  EXPECT_EQ(BASS_ChannelGetTags(plain, BASS_TAG_WMA), nullptr);
}

TEST_F(FakeAudioTest, CreationFailuresAndBadHandles) {
  fake.failCreations(2);
  fake.failUrl("http://dead");
  EXPECT_EQ(BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
  EXPECT_EQ(BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr), 0u);
  HSTREAM h = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_EQ(BASS_StreamCreateURL("http://dead", 0, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_StreamCreateURL("http://dead", 0, 0, nullptr, nullptr), 0u);

  EXPECT_TRUE(BASS_StreamFree(h));
  // A freed handle, a handle never issued and zero all fail with BASS_ERROR_HANDLE, and every call
  // returns its own failure value.
  for (DWORD bad : {h, h + 100, 0u}) {
    EXPECT_FALSE(BASS_StreamFree(bad));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetLevel(bad), DWORD(-1));
    EXPECT_EQ(BASS_StreamGetFilePosition(bad, BASS_FILEPOS_END), QWORD(-1));
    EXPECT_EQ(BASS_ChannelGetTags(bad, BASS_TAG_META), nullptr);
    EXPECT_FALSE(BASS_ChannelPlay(bad, 0));
    EXPECT_FALSE(BASS_ChannelSetAttribute(bad, BASS_ATTRIB_VOL, 1));
    EXPECT_EQ(BASS_ChannelSetSync(bad, BASS_SYNC_META, 0, recordSync, nullptr), 0u);
    EXPECT_EQ(BASS_Encode_Start(bad, "lame.exe -", 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }

  fake.initOk = false;
  // With initOk false, BASS_Init fails with a driver error.
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
}

TEST_F(FakeAudioTest, LogsCallsAndRecordsStreamState) {
  char proxy[100] = "proxy.example:8080";
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, proxy);
  proxy[0] = 0;  // the text was copied when set
  BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "Agent/1");
  BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  // ChannelGetLevel returns nextLevel until setLevel gives the stream its own value.
  fake.nextLevel = 0x40002000;
  // The log is cleared here, so the configuration calls above do not appear in want.
  fake.clearLog();

  HSTREAM h = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  // A proxy applies to streams created after it is set, so direct records an empty proxy while h
  // keeps the copied one.
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, "");
  HSTREAM direct = BASS_StreamCreateURL("http://y", 0, 0, nullptr, nullptr);
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.9f);
  BASS_ChannelPlay(h, 0);
  const char16_t wide[] = u"lame.exe - \"record track\\Ra\u00e9\\\U0001F3B5.mp3\"";
  // BASS_UNICODE makes the command line read as UTF-16. It is stored and logged as UTF-8.
  EXPECT_NE(BASS_Encode_Start(h, wide, BASS_ENCODE_AUTOFREE | BASS_UNICODE, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0x40002000u);
  fake.setLevel(h, 7);
  EXPECT_EQ(BASS_ChannelGetLevel(h), 7u);

  auto s = fake.stream(h);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->url, "http://x");
  EXPECT_TRUE(s->playing);
  EXPECT_FLOAT_EQ(s->volume, 0.9f);
  EXPECT_EQ(s->proxy, "proxy.example:8080");
  EXPECT_EQ(s->agent, "Agent/1");
  EXPECT_EQ(fake.stream(direct)->proxy, "");
  const std::string utf8 = "lame.exe - \"record track\\Ra\xC3\xA9\\\xF0\x9F\x8E\xB5.mp3\"";
  ASSERT_EQ(s->encoders.size(), 1u);
  EXPECT_EQ(s->encoders[0].commandLine, utf8);
  EXPECT_FALSE(s->encoders[0].stopped);

  BASS_StreamFree(h);
  EXPECT_TRUE(fake.stream(h)->encoders[0].stopped);  // freeing ends the encoders
  // Stopping after the free fails, yet the call still appears in the log.
  EXPECT_FALSE(BASS_Encode_Stop(h));

  // Each call made after clearLog appears in order, and both level queries are listed.
  const std::vector<std::string> want = {
      "StreamCreateURL http://x", "SetConfigPtr 17", "StreamCreateURL http://y", "ChannelSetAttribute 1 2 0.9", "ChannelPlay 1",
      "EncodeStart 1 " + utf8,    "ChannelGetLevel 1",        "ChannelGetLevel 1",           "StreamFree 1",
      "EncodeStop 1"};
  EXPECT_EQ(fake.logCopy(), want);
  EXPECT_TRUE(fake.logged("EncodeStart 1 lame.exe"));
  EXPECT_EQ(fake.config(BASS_CONFIG_NET_PLAYLIST), 1u);
}

TEST_F(FakeAudioTest, EncoderFromAnArgumentListKeepsTheListAndLogsItsSpelling) {
  const HSTREAM h = BASS_StreamCreateURL("http://x", 0, 0, nullptr, nullptr);
  fake.clearLog();
  const char *const argv[] = {"lame.exe", "-b", "256", "-", "record track/R 1/Say \"hi\" \\ -o \xD0\x81.mp3", "", nullptr};
  const HENCODE e = BASS_Encode_StartArgs(h, argv, BASS_ENCODE_FROM_CUT, nullptr, nullptr);
  ASSERT_NE(e, 0u);
  // Arguments are joined with spaces. An argument holding a space, and an empty one, is wrapped in
  // double quotes with inner quotes and backslashes left as they are.
  const std::string spelled = "lame.exe -b 256 - \"record track/R 1/Say \"hi\" \\ -o \xD0\x81.mp3\" \"\"";
  EXPECT_EQ(spellArguments(argv), spelled);
  const FakeStream s = *fake.stream(h);
  ASSERT_EQ(s.encoders.size(), 1u);
  EXPECT_EQ(s.encoders[0].arguments, std::vector<std::string>(argv, argv + 6));
  EXPECT_EQ(s.encoders[0].commandLine, spelled);
  EXPECT_EQ(s.encoders[0].flags, BASS_ENCODE_FROM_CUT);
  EXPECT_EQ(s.encoderArguments(), std::vector<std::vector<std::string>>{s.encoders[0].arguments});
  EXPECT_EQ(fake.logCopy(), std::vector<std::string>{"EncodeStart " + std::to_string(h) + " " + spelled});
  EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_PLAYING);

  // An empty list, an empty program and a bad stream are refused.
  const char *const empty[] = {nullptr};
  const char *const noProgram[] = {"", "-", nullptr};
  EXPECT_EQ(BASS_Encode_StartArgs(h, nullptr, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(BASS_Encode_StartArgs(h, empty, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(BASS_Encode_StartArgs(h, noProgram, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(BASS_Encode_StartArgs(h + 100, argv, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  // A failed start sets BASS_ERROR_CREATE and adds no encoder, so the count stays at 1.
  fake.encodeStartOk = false;
  EXPECT_EQ(BASS_Encode_StartArgs(h, argv, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
  EXPECT_EQ(fake.stream(h)->encoders.size(), 1u);
  EXPECT_EQ(spellArguments(nullptr), "");
}

TEST_F(FakeAudioTest, SlowCreationOnAWorkerThreadLeavesOtherCallsAnswering) {
  // Creation is held for 200 ms. Once the log shows it has begun, BASS_GetVersion must still
  // answer, so the delay does not hold the lock that other calls need.
  fake.createDelay = std::chrono::milliseconds(200);
  std::atomic<HSTREAM> created{0};
  std::thread worker([&] { created = BASS_StreamCreateURL("http://slow", 0, 0, nullptr, nullptr); });
  while (!fake.logged("StreamCreateURL http://slow")) std::this_thread::yield();
  EXPECT_EQ(BASS_GetVersion() >> 16, BASSVERSION);
  worker.join();
  EXPECT_NE(created.load(), 0u);
  // lastStream is the handle from the most recent successful creation.
  EXPECT_EQ(fake.lastStream(), created.load());
}

}  // namespace
