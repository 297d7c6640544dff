// The credential cache under request threads checking at once, some with
// the right password and some without, while the password file changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "zarn/cimxml/authentication/CachingAuthenticator.h"

using namespace ZARN::CimXml;

namespace {

// Its verdict depends on user and password alone, never on the file, so the right answer stays
// known however often the file changes.
class RightPassword : public Authenticator {
 public:
  AuthResult authenticate(const std::string& user, const std::string& password, const std::string&,
                          std::string*) override {
    calls.fetch_add(1);
    return password == user + "-pw" ? AuthResult::Accepted : AuthResult::Refused;
  }
  // Atomic because several request threads may reach the checker at once.
  std::atomic<int> calls{0};
};

TEST(CacheConcurrency, EveryAnswerIsTheCheckersWhileTheFileChanges) {
  zarn_test::TempDir dir;
  const std::string file = dir.file("users");
  ASSERT_TRUE(zarn_test::writeFile(file, "x"));
  RightPassword checker;
  CachingAuthenticator cache(checker, std::chrono::seconds(60), file);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Five users shared by eight threads make them collide on the same entries: threads 0 and
        // 5 ask for the same user at each step.
        const std::string user = "u" + std::to_string((t + i) % 5);
        const bool right = i % 3 != 0;
        const AuthResult r = cache.authenticate(user, right ? user + "-pw" : "nope", "127.0.0.1", nullptr);
        // Mismatches are only counted here and judged after the join.
        if (r != (right ? AuthResult::Accepted : AuthResult::Refused)) wrong.fetch_add(1);
      }
    });
  }
  std::string text = "x";
  for (int i = 0; i < 20; ++i) {
    // Each write makes the file one byte longer, so successive versions differ in size too.
    text += "x";
    ASSERT_TRUE(zarn_test::writeFile(file, text));
    std::this_thread::yield();
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // One entry for each of u0 to u4 at most; wrong passwords must not add more.
  EXPECT_LE(cache.size(), 5u);
  EXPECT_LT(checker.calls.load(), 8 * 300);  // the cache answered some
}

}  // namespace
