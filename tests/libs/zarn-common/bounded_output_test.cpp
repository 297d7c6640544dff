#include <gtest/gtest.h>

#include <string>

#include "zarn/BoundedOutput.h"

namespace {

using ZARN::Util::BoundedOutput;

std::string numbered(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

// However the output arrives (at once, byte by byte, in pieces larger than
// a half), the kept text is the same: its beginning, the line about the
// middle, its end, within the limit.
TEST(BoundedOutput, KeepsBeginningAndEndWithinTheLimitHoweverItArrives) {
  const size_t limit = 1000;
  struct Case {
    size_t size;
    size_t piece;
  } cases[] = {{999, 999}, {1000, 1}, {1001, 1001}, {1001, 1}, {5000, 1}, {5000, 7}, {5000, 600}, {100000, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
    const std::string all = numbered(c.size);
    BoundedOutput out(limit);
    for (size_t at = 0; at < all.size(); at += c.piece) out.append(all.data() + at, std::min(c.piece, all.size() - at));
    EXPECT_EQ(out.total(), c.size);
    const std::string text = out.text();
    EXPECT_LE(text.size(), limit);
    if (c.size <= limit) {
      EXPECT_EQ(text, all);
      EXPECT_EQ(out.omitted(), 0u);
      continue;
    }
    const std::string line = BoundedOutput::omissionLine(out.omitted());
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    std::string head = text.substr(0, at);
    const std::string tail = text.substr(at + line.size());
    // A head cut inside a line gets a line break of its own before the note.
    if (all.compare(0, head.size(), head) != 0) head.pop_back();
    EXPECT_EQ(all.compare(0, head.size(), head), 0);
    EXPECT_EQ(all.compare(all.size() - tail.size(), tail.size(), tail), 0);
    EXPECT_EQ(head.size() + tail.size() + out.omitted(), c.size);
    // Both halves are used, not just one.
    EXPECT_GT(head.size(), limit / 2 - 60);
    EXPECT_GT(tail.size(), limit / 2 - 60);
  }
}

TEST(BoundedOutput, CutsNoUtf8SequenceAndZeroLimitKeepsAll) {
  std::string all;
  for (int i = 0; i < 2000; ++i) all += "\xc3\xa4\xe2\x82\xac";  // ä€
  for (size_t limit : {200u, 201u, 202u, 203u}) {
    BoundedOutput out(limit);
    out.append(all.data(), all.size());
    const std::string text = out.text();
    const std::string line = BoundedOutput::omissionLine(out.omitted());
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    const std::string tail = text.substr(at + line.size());
    std::string head = text.substr(0, at);
    ASSERT_EQ(head.back(), '\n');
    head.pop_back();
    EXPECT_EQ(head.size() % 5 == 0 || head.size() % 5 == 2, true) << head.size();
    EXPECT_EQ(tail.size() % 5 == 0 || tail.size() % 5 == 3, true) << tail.size();
    EXPECT_NE(static_cast<unsigned char>(tail[0]) & 0xC0, 0x80u);
  }
  BoundedOutput all_kept(0);
  all_kept.append(all.data(), all.size());
  EXPECT_EQ(all_kept.text(), all);
}

}  // namespace
