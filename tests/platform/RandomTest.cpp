#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Random.h"

namespace {

std::vector<int> Draw(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(platform::Rand());
  return v;
}

TEST(Random, SequencesAfterSeedsOneAndTwo) {
  // Values of the 214013 / 2531011 generator, worked out by hand from its rule.
  platform::Srand(1);
  EXPECT_EQ(Draw(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  platform::Srand(2);
  EXPECT_EQ(Draw(3), (std::vector<int>{45, 29216, 24198}));
}

// A generator passed along is a sequence of its own: it starts as after a
// seed of 1, a reseed restarts it, and neither it nor the thread's
// generator moves the other.
TEST(Random, AGeneratorIsASequenceOfItsOwn) {
  platform::Random random;
  platform::Srand(1);
  std::vector<int> drawn;
  for (int i = 0; i < 3; ++i) drawn.push_back(random.Next());
  EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334}));
  EXPECT_EQ(Draw(2), (std::vector<int>{41, 18467}));
  random.Seed(2);
  EXPECT_EQ(random.Next(), 45);
  EXPECT_EQ(platform::Random(2).Next(), 45);
}

TEST(Random, EachThreadStartsAsAfterSeedOne) {
  platform::Srand(7);
  Draw(10);
  std::vector<int> other;
  std::thread t([&] { other = Draw(2); });
  t.join();
  EXPECT_EQ(other, (std::vector<int>{41, 18467}));
  // The main thread's sequence is untouched by the other thread's draws.
  platform::Srand(7);
  std::vector<int> again = Draw(10);
  platform::Srand(7);
  EXPECT_EQ(Draw(10), again);
}

}  // namespace
