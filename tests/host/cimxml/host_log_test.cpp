// The host's log lines: whatever a text holds, the line stays one line and
// nothing in it reaches a terminal raw.
#include "zarn/cimxml/common/HostLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using ZARN::CimXml::HostLog;
using ZARN::CimXml::LogLevel;

namespace {

// What `log` wrote into its memory stream, after the time stamp.
class MemoryLog {
 public:
  MemoryLog() : m_stream(open_memstream(&m_buffer, &m_size)), m_log(LogLevel::Debug, m_stream) {}
  ~MemoryLog() {
    std::fclose(m_stream);
    std::free(m_buffer);
  }
  HostLog& log() { return m_log; }
  std::string text() {
    std::fflush(m_stream);
    return std::string(m_buffer, m_size);
  }

 private:
  char* m_buffer = nullptr;
  size_t m_size = 0;
  std::FILE* m_stream;
  HostLog m_log;
};

}  // namespace

TEST(HostLog, EveryLineEscapesControlsAndMalformedUtf8) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"plain \\ text", "plain \\ text"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"one\ntwo\r", "one\\x0atwo\\x0d"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"csi \xc2\x9b", "csi \\xc2\\x9b"},
      {"bad \xff \xc3 \xed\xa0\x80", "bad \\xff \\xc3 \\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostLog::lineText(c.text), c.expected) << c.expected;
    MemoryLog memory;
    memory.log().write(LogLevel::Warn, "provider x: " + c.text);
    const std::string line = memory.text();
    const std::string tail = " zarn-cimd [warn] provider x: " + c.expected + "\n";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST(HostLog, PrintableCutsALongValueAndSaysHowLongItWas) {
  EXPECT_EQ(HostLog::printable(std::string(1024, 'u')), std::string(1024, 'u'));
  EXPECT_EQ(HostLog::printable(std::string(102400, 'u')),
            std::string(1024, 'u') + "\xe2\x80\xa6[cut: 102400 bytes]");
  EXPECT_EQ(HostLog::printable("a\\b\n"), "a\\x5cb\\x0a");
  const std::string straddling = std::string(1023, 'u') + "\xc3\xa9";
  EXPECT_EQ(HostLog::printable(straddling), std::string(1023, 'u') + "\xe2\x80\xa6[cut: 1025 bytes]");
}
