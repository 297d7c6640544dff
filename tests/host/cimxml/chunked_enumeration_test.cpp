// Long enumerations through the host's transport, in-process against a small
// provider module: the answer comes in chunks and arrives whole, the
// connection carries the next request after it, an early failure is still a
// whole CIM error, and a failure after the first chunk leaves a message that
// no client can take for a complete answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "CimPost.h"
#include "zarn/cimxml/operations/CimOperations.h"
#include "zarn/cimxml/connections/CimServer.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/common/HostLog.h"
#include "zarn/host/Broker.h"
#include "support/TempDir.h"

using namespace ZARN::CimXml;

namespace {

// The four classes have the same shape, so a test picks the provider's behaviour by class name
// alone. A class added here must also join the list in SetUpTestSuite, which registers each name
// with the provider.
const char kMof[] = R"(
class Test_Listed {
  [Key] string Id;
  string Text;
};
class Test_BrokenListing {
  [Key] string Id;
  string Text;
};
class Test_LongListing {
  [Key] string Id;
  string Text;
};
class Test_EarlyFailure {
  [Key] string Id;
  string Text;
};
)";

// An HTTP/1.1 response read off the socket, chunked or not.
struct RawAnswer {
  // Stays -1 until a whole header block has arrived.
  int status = -1;
  // Status line and headers, each still ending in CRLF, without the blank line that closes them.
  std::string head;
  bool chunked = false;
  // Chunks that carried data; the closing chunk of size zero is not counted.
  int chunks = 0;
  bool complete = false;  // the message ended as HTTP says it must
  bool closed = false;    // the host closed the connection
  // The payload with the chunk framing taken out. It holds what came so far when the message
  // breaks off.
  std::string body;
};

// One client socket together with the bytes read from it but not yet taken as an answer. It can
// carry several requests, but only one after the other, since parse() always takes the answer at
// the front of m_in.
class Connection {
 public:
  // `receiveBuffer`: a small one makes the host wait for the client.
  explicit Connection(int port, int receiveBuffer = 0) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // This has to come before connect(): TCP settles its window scaling in the handshake, so a
    // size set later would not hold the host back as intended.
    if (receiveBuffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // A constructor has no result to return, so a failed connect shows as m_fd == -1, which
    // connected() reports.
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~Connection() {
    if (m_fd >= 0) close(m_fd);
  }

  bool connected() const { return m_fd >= 0; }
  int fd() const { return m_fd; }

  // Sends one request and reads until parse() has taken a whole answer or more() gives up. In the
  // second case the caller still gets the part that came, with complete false.
  RawAnswer enumerate(const std::string& className, bool keepAlive,
                      std::chrono::milliseconds readAfter = std::chrono::milliseconds(0),
                      const std::string& method = "EnumerateInstances") {
    const std::string body = cimd_test::intrinsicCall(
        method, "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + className + "\"/></IPARAMVALUE>");
    std::string request = "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/xml\r\n";
    for (const auto& h : cimd_test::cimHeaders(method, "root/cimv2"))
      request += h.first + ": " + h.second + "\r\n";
    if (!keepAlive) request += "Connection: close\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // MSG_NOSIGNAL turns a write to a closed connection into a failed expectation instead of a
    // SIGPIPE that would end the test program.
    EXPECT_EQ(send(m_fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // Nothing is read during this pause, so a long answer piles up in the socket buffers and the
    // host has to wait.
    std::this_thread::sleep_for(readAfter);
    RawAnswer a;
    // Parsing comes first because m_in may already hold bytes from an earlier read. Each round
    // parses again from the start of m_in.
    while (!parse(&a) && more()) {
    }
    // The loop stops reading once an answer is whole, so an end of stream that follows a whole
    // answer is not noticed here. The flag becomes true when the stream ended while more was still
    // expected.
    a.closed = m_eof;
    return a;
  }

 private:
  // Reads what came; false at the end of the stream or after a minute of
  // silence (which only a hang takes).
  bool more() {
    pollfd p{m_fd, POLLIN, 0};
    // A timeout leaves m_eof alone, so a host that hangs (complete and closed both false) can be
    // told from one that closed the connection.
    if (poll(&p, 1, 60000) <= 0) return false;
    char buf[16384];
    const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    // A reset connection (-1) counts as the end of the stream, like an orderly close (0).
    if (n <= 0) {
      m_eof = true;
      return false;
    }
    m_in.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  // Whether m_in holds a whole response; takes it out when it does.
  bool parse(RawAnswer* a) {
    const std::size_t end = m_in.find("\r\n\r\n");
    // Without a whole header block *a is left as it was.
    if (end == std::string::npos) return false;
    RawAnswer r;
    r.head = m_in.substr(0, end + 2);
    // "HTTP/1.1 " is nine characters long, so atoi starts at the status code: "HTTP/1.1 200 OK"
    // gives 200.
    r.status = std::atoi(r.head.c_str() + 9);
    // The match includes the CRLF, which works even for the last header because r.head keeps its
    // line end. Spelling and case must be exactly these.
    r.chunked = r.head.find("Transfer-Encoding: chunked\r\n") != std::string::npos;
    std::size_t pos = end + 4;
    if (!r.chunked) {
      const std::size_t cl = r.head.find("Content-Length: ");
      // "Content-Length: " is 16 characters long, and stoul stops at the CR after the digits. An
      // answer without the header counts as having an empty body.
      const std::size_t length = cl == std::string::npos ? 0 : std::stoul(r.head.substr(cl + 16));
      // substr cuts off at the end of m_in, so a body still on its way is kept in part, and the
      // next line finds it incomplete.
      r.body = m_in.substr(pos, length);
      r.complete = m_in.size() >= pos + length;
      pos += r.body.size();
    } else {
      for (;;) {
        // Each chunk is a size in hex, CRLF, the data, CRLF. For "5\r\nhello\r\n" at pos 0, line
        // is 1 and size is 5; the chunk counts only once 1+2+5+2 = 10 bytes are there, and pos
        // then moves to 10.
        const std::size_t line = m_in.find("\r\n", pos);
        if (line == std::string::npos) break;
        const std::size_t size = std::stoul(m_in.substr(pos, line - pos), nullptr, 16);
        if (m_in.size() < line + 2 + size + 2) break;
        pos = line + 2 + size + 2;
        // The closing chunk is "0\r\n\r\n". Its blank line takes the place of the CRLF after the
        // data, so pos already stands behind the whole message; trailer headers are not expected.
        if (size == 0) {
          r.complete = true;
          break;
        }
        ++r.chunks;
        r.body += m_in.substr(line + 2, size);
      }
    }
    *a = r;
    // The caller already has the partial answer at this point. m_in stays untouched, so the next
    // round can parse the message from its beginning.
    if (!r.complete) return false;
    // Only this answer is removed, so the next one on the same connection starts at the front of
    // m_in.
    m_in.erase(0, pos);
    return true;
  }

  int m_fd = -1;
  std::string m_in;
  // Once set it stays set for the life of the connection.
  bool m_eof = false;
};

// Counts the instances of an answer and collects their keys, or returns -1 if the text is not
// well-formed XML or lacks the IRETURNVALUE path. Callers compare the count with ids->size(): a
// key delivered twice raises the count but not the set.
int countInstances(const std::string& xml, std::set<std::string>* ids) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str());
  if (doc.Error()) return -1;
  const TiXmlElement* rv = TiXmlHandle(&doc)
                               .FirstChild("CIM")
                               .FirstChild("MESSAGE")
                               .FirstChild("SIMPLERSP")
                               .FirstChild("IMETHODRESPONSE")
                               .FirstChild("IRETURNVALUE")
                               .ToElement();
  if (rv == nullptr) return -1;
  int n = 0;
  for (const TiXmlElement* e = rv->FirstChildElement("VALUE.NAMEDINSTANCE"); e;
       e = e->NextSiblingElement("VALUE.NAMEDINSTANCE")) {
    ++n;
    // The handle passes a null along when a level is missing, so an instance without this path is
    // still counted but adds no key.
    const TiXmlElement* key = TiXmlHandle(const_cast<TiXmlElement*>(e))
                                  .FirstChild("INSTANCENAME")
                                  .FirstChild("KEYBINDING")
                                  .FirstChild("KEYVALUE")
                                  .ToElement();
    if (key && key->GetText()) ids->insert(key->GetText());
  }
  return n;
}

// One host serves the whole suite: the broker, the operations and the server are built once and
// shared, with run() on a thread of its own. The tests are its clients over the loopback address.
class ChunkedEnumeration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new zarn_test::TempDir("zarn-chunked");
    const std::string mof = dir->path() + "/listing.mof";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before addMofFiles reads it.
    std::ofstream(mof) << kMof;
    std::string error;
    repo = new ClassRepository();
    ASSERT_TRUE(repo->addMofFiles({std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module-qualifiers.mof", mof}, &error))
        << error;
    std::vector<ZARN::Host::ProviderRegistration> regs;
    // All four go to the same provider and module, so the class name is what tells the cases
    // apart.
    for (const char* cls : {"Test_Listed", "Test_BrokenListing", "Test_EarlyFailure", "Test_LongListing"}) {
      ZARN::Host::ProviderRegistration r;
      r.className = cls;
      r.providerName = "Listing_Provider";
      r.location = "ZarnListingModule";
      r.nameSpaces = {"root/cimv2"};
      r.method = false;
      regs.push_back(r);
    }
    broker = new ZARN::Host::Broker({ZARN_LISTING_PROVIDER_DIR});
    for (const auto& r : regs) ASSERT_TRUE(broker->registerProvider(r).ok()) << r.className;
    ops = new CimOperations(*broker, *repo, regs);
    log = new HostLog(LogLevel::Error);
    // Port 0 lets the system choose a free port; the tests ask server->port() for it once bind()
    // has succeeded.
    options.port = 0;
    // ClientThatLeavesMidAnswerStopsTheEnumeration counts on exactly two workers.
    options.threads = 2;
    server = new CimServer(options, *ops, nullptr, *log);
    // Binding happens here and not on the serving thread, so the port is known before the first
    // test and a failure stops the setup.
    ASSERT_TRUE(server->bind(&error)) << error;
    serving = new std::thread([] { server->run(); });
  }
  static void TearDownTestSuite() {
    // The thread must have left run() before the server is deleted. The rest goes in reverse order
    // of creation, because the server refers to ops and log, and ops to the broker and the
    // repository.
    server->stop();
    serving->join();
    delete serving;
    delete server;
    delete log;
    delete ops;
    delete broker;
    delete repo;
    delete dir;
  }

  static zarn_test::TempDir* dir;
  static ClassRepository* repo;
  static ZARN::Host::Broker* broker;
  static CimOperations* ops;
  static HostLog* log;
  static ServerOptions options;
  static CimServer* server;
  static std::thread* serving;
};

zarn_test::TempDir* ChunkedEnumeration::dir = nullptr;
ClassRepository* ChunkedEnumeration::repo = nullptr;
ZARN::Host::Broker* ChunkedEnumeration::broker = nullptr;
CimOperations* ChunkedEnumeration::ops = nullptr;
HostLog* ChunkedEnumeration::log = nullptr;
ServerOptions ChunkedEnumeration::options;
CimServer* ChunkedEnumeration::server = nullptr;
std::thread* ChunkedEnumeration::serving = nullptr;

TEST_F(ChunkedEnumeration, LongAnswerArrivesInChunksAndWholeAndTheConnectionGoesOn) {
  Connection c(server->port());
  ASSERT_TRUE(c.connected());
  // Both rounds use the same connection. The second can only succeed if the first answer was
  // framed exactly and the host kept the connection open.
  for (bool keepAlive : {true, false}) {
    const RawAnswer a = c.enumerate("Test_Listed", keepAlive);
    ASSERT_EQ(a.status, 200) << a.head;
    EXPECT_TRUE(a.chunked) << a.head;
    EXPECT_TRUE(a.complete);
    EXPECT_GT(a.chunks, 2) << "an answer of " << a.body.size() << " bytes came in one go";
    EXPECT_NE(a.head.find("CIMOperation: MethodResponse"), std::string::npos) << a.head;
    std::set<std::string> ids;
    // Count and distinct keys together show that no instance was lost or sent twice where one
    // chunk ends and the next begins.
    EXPECT_EQ(countInstances(a.body, &ids), 400) << a.body.substr(0, 400);
    EXPECT_EQ(ids.size(), 400u);
  }
}

TEST_F(ChunkedEnumeration, ClientThatReadsLateGetsTheWholeAnswer) {
  // Megabytes the socket cannot hold: the rest goes out as the client reads.
  Connection c(server->port(), 16384);
  ASSERT_TRUE(c.connected());
  const RawAnswer a = c.enumerate("Test_LongListing", false, std::chrono::milliseconds(300));
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_TRUE(a.complete);
  std::set<std::string> ids;
  EXPECT_EQ(countInstances(a.body, &ids), 10000);
  EXPECT_EQ(ids.size(), 10000u);
}

TEST_F(ChunkedEnumeration, ClientThatLeavesMidAnswerStopsTheEnumeration) {
  {
    // The request is written by hand because enumerate() would read the answer to its end. Leaving
    // this block destroys the connection while most of the answer is still unsent or unread.
    auto c = std::make_unique<Connection>(server->port(), 4096);
    ASSERT_TRUE(c->connected());
    const std::string body = cimd_test::intrinsicCall(
        "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"Test_LongListing\"/></IPARAMVALUE>");
    std::string request = "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/xml\r\n";
    for (const auto& h : cimd_test::cimHeaders("EnumerateInstances", "root/cimv2"))
      request += h.first + ": " + h.second + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(send(c->fd(), request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char first[1024];
    pollfd p{c->fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    // Once the first bytes are here, the host is in the middle of answering when the client goes
    // away.
    ASSERT_GT(recv(c->fd(), first, sizeof first, 0), 0);
  }
  // Both workers are free again: two answers at once.
  Connection a(server->port()), b(server->port());
  std::thread other([&] { EXPECT_TRUE(b.enumerate("Test_Listed", false).complete); });
  EXPECT_TRUE(a.enumerate("Test_Listed", false).complete);
  // The thread uses b by reference, so it has to finish before b goes out of scope.
  other.join();
}

TEST_F(ChunkedEnumeration, EarlyFailureIsAWholeCimError) {
  Connection c(server->port());
  ASSERT_TRUE(c.connected());
  const RawAnswer a = c.enumerate("Test_EarlyFailure", true);
  // A CIM error travels in an HTTP answer of status 200; the failure is in the body. Code 1 below
  // is CIM_ERR_FAILED.
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_TRUE(a.complete);
  EXPECT_FALSE(a.chunked);
  EXPECT_EQ(cimd_test::cimErrorCode(a.body), 1) << a.body;
  EXPECT_EQ(a.body.find("VALUE.NAMEDINSTANCE"), std::string::npos);
  EXPECT_FALSE(a.closed);
}

TEST_F(ChunkedEnumeration, FailureAfterTheFirstChunkLeavesABrokenMessage) {
  Connection c(server->port());
  ASSERT_TRUE(c.connected());
  const RawAnswer a = c.enumerate("Test_BrokenListing", true);
  // The status line left with the first chunk, before the provider failed, so it still says 200.
  // What tells the client is the missing closing chunk and the closed connection, although
  // keep-alive was asked for.
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_TRUE(a.chunked);
  EXPECT_GT(a.chunks, 0);
  EXPECT_FALSE(a.complete) << "a failed enumeration ended like a successful one";
  EXPECT_TRUE(a.closed);
  EXPECT_EQ(a.body.find("</IRETURNVALUE>"), std::string::npos);
  EXPECT_EQ(a.body.find("<ERROR"), std::string::npos);
  std::set<std::string> ids;
  EXPECT_EQ(countInstances(a.body, &ids), -1) << "the partial answer parses as a document";
}

// EnumerateInstanceNames takes the same path: the names of each class as the
// provider returns them, in pieces, the whole answer a document of
// INSTANCENAMEs, and failures as the instances' are.
int countNames(const std::string& xml, std::set<std::string>* ids) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str());
  if (doc.Error()) return -1;
  const TiXmlElement* rv = TiXmlHandle(&doc)
                               .FirstChild("CIM")
                               .FirstChild("MESSAGE")
                               .FirstChild("SIMPLERSP")
                               .FirstChild("IMETHODRESPONSE")
                               .FirstChild("IRETURNVALUE")
                               .ToElement();
  if (rv == nullptr) return -1;
  int n = 0;
  for (const TiXmlElement* e = rv->FirstChildElement(); e; e = e->NextSiblingElement()) {
    // Stricter than countInstances, which passes over other elements: here anything but an
    // INSTANCENAME spoils the answer.
    if (e->ValueStr() != "INSTANCENAME") return -1;
    ++n;
    const TiXmlElement* key = TiXmlHandle(const_cast<TiXmlElement*>(e)).FirstChild("KEYBINDING").FirstChild("KEYVALUE").ToElement();
    if (key && key->GetText()) ids->insert(key->GetText());
  }
  return n;
}

RawAnswer enumerateNames(Connection& c, const std::string& className, bool keepAlive,
                         std::chrono::milliseconds readAfter = std::chrono::milliseconds(0)) {
  return c.enumerate(className, keepAlive, readAfter, "EnumerateInstanceNames");
}

TEST_F(ChunkedEnumeration, LongListOfNamesArrivesInChunksAndWholeAndTheConnectionGoesOn) {
  Connection c(server->port());
  ASSERT_TRUE(c.connected());
  for (bool keepAlive : {true, false}) {
    const RawAnswer a = enumerateNames(c, "Test_Listed", keepAlive);
    ASSERT_EQ(a.status, 200) << a.head;
    EXPECT_TRUE(a.chunked) << a.head;
    EXPECT_TRUE(a.complete);
    EXPECT_GT(a.chunks, 2) << "an answer of " << a.body.size() << " bytes came in one go";
    EXPECT_NE(a.head.find("CIMOperation: MethodResponse"), std::string::npos) << a.head;
    std::set<std::string> ids;
    // The instances of this class number 400, so a list of names derived from them would fail
    // here.
    EXPECT_EQ(countNames(a.body, &ids), 4000) << a.body.substr(0, 400);
    EXPECT_EQ(ids.size(), 4000u);
  }
}

TEST_F(ChunkedEnumeration, ClientThatReadsNamesLateGetsThemAll) {
  Connection c(server->port(), 16384);
  ASSERT_TRUE(c.connected());
  const RawAnswer a = enumerateNames(c, "Test_LongListing", false, std::chrono::milliseconds(300));
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_TRUE(a.complete);
  std::set<std::string> ids;
  EXPECT_EQ(countNames(a.body, &ids), 10000);
  EXPECT_EQ(ids.size(), 10000u);
}

TEST_F(ChunkedEnumeration, NamesFailingEarlyAreAWholeCimErrorAndLateABrokenMessage) {
  Connection c(server->port());
  ASSERT_TRUE(c.connected());
  const RawAnswer early = enumerateNames(c, "Test_EarlyFailure", true);
  ASSERT_EQ(early.status, 200) << early.head;
  EXPECT_TRUE(early.complete);
  EXPECT_FALSE(early.chunked);
  EXPECT_EQ(cimd_test::cimErrorCode(early.body), 1) << early.body;
  EXPECT_EQ(early.body.find("INSTANCENAME"), std::string::npos);
  EXPECT_FALSE(early.closed);

  // Sent on the connection that carried the early error, so it also shows that the error left the
  // connection usable.
  const RawAnswer late = enumerateNames(c, "Test_BrokenListing", true);
  ASSERT_EQ(late.status, 200) << late.head;
  EXPECT_TRUE(late.chunked);
  EXPECT_GT(late.chunks, 0);
  EXPECT_FALSE(late.complete) << "a failed enumeration ended like a successful one";
  EXPECT_TRUE(late.closed);
  EXPECT_EQ(late.body.find("</IRETURNVALUE>"), std::string::npos);
  EXPECT_EQ(late.body.find("<ERROR"), std::string::npos);
  std::set<std::string> ids;
  EXPECT_EQ(countNames(late.body, &ids), -1) << "the partial answer parses as a document";
}

}  // namespace
