// The network buffer's capacity as the bit rate changes: it follows a new
// size without losing buffered bytes, and its reported capacity never reads
// below what it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/engine/ByteRing.h"

using namespace std::chrono_literals;

TEST(ByteRing, ShrinkingKeepsTheBytesAndTakesNoMoreUntilDrainedBelowTheNewCapacity) {
  engine::ByteRing ring(1000);
  std::vector<uint8_t> in(800);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i);
  ASSERT_TRUE(ring.write(in.data(), in.size()));
  ring.setCapacity(300);
  EXPECT_EQ(ring.capacity(), 800u);  // what it holds
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    uint8_t more[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    wrote = ring.write(more, sizeof more);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(wrote);  // 800 held, capacity 300: the writer waits
  std::vector<uint8_t> out(600);
  ASSERT_EQ(ring.read(out.data(), out.size(), 100ms), 600u);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], uint8_t(i));
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(ring.size(), 210u);
  EXPECT_EQ(ring.capacity(), 300u);
  // Growing again takes more at once, in order.
  ring.setCapacity(5000);
  std::vector<uint8_t> big(4000, 7);
  ASSERT_TRUE(ring.write(big.data(), big.size()));
  EXPECT_EQ(ring.capacity(), 5000u);
  std::vector<uint8_t> all(5000);
  ASSERT_EQ(ring.read(all.data(), all.size(), 100ms), 4210u);
  EXPECT_EQ(all[199], uint8_t(799));
  EXPECT_EQ(all[200], 1);
  EXPECT_EQ(all[209], 10);
  EXPECT_EQ(all[210], 7);
  EXPECT_EQ(ring.written(), 4810u);
  EXPECT_EQ(ring.consumed(), 4810u);
}
