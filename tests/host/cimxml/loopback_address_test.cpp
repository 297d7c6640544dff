// Which listening addresses zarn-cimd takes for loopback: on loopback it
// takes passwords over plain HTTP and runs without authentication quietly;
// elsewhere it refuses credentials in the clear and warns when anyone may
// call the providers. IPv6 spellings of 127.0.0.0/8 (::ffff:127.x.y.z) are
// loopback too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"

using namespace cimd_test;

namespace {

const char kUnauthenticatedWarning[] = "is not a loopback address: anyone who reaches it may call the providers";
const char kRefusal[] = "refuses requests, so that no password travels in the clear";

struct Case {
  const char* address;
  bool loopback;
  // The host serves it and a client of 127.0.0.1 reaches it; the others
  // are judged from what the host logs before it listens (most of them
  // cannot be bound here).
  bool reachable;
};

const Case kCases[] = {
    {"127.0.0.1", true, true},
    {"127.3.2.1", true, false},
    {"localhost", true, false},
    {"::1", true, false},
    {"::ffff:127.0.0.1", true, true},
    {"0:0:0:0:0:FFFF:7f00:1", true, true},
    {"::ffff:127.255.0.9", true, false},
    {"192.0.2.10", false, false},
    {"::ffff:192.0.2.10", false, false},
    {"::ffff:128.0.0.1", false, false},
    {"::ffff:126.255.255.255", false, false},
    {"::127.0.0.1", false, false},  // IPv4-compatible, not mapped
    {"::2", false, false},
};

std::string rootFor(const std::string& what, int index) {
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/loopback-" + what + std::to_string(index);
  layOutRoot(root);
  return root;
}

TEST(LoopbackAddress, WithoutAuthenticationOnlyOtherAddressesWarn) {
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    CimdProcess host(rootFor("none", index++), {{"authentication", "none"}, {"address", c.address}});
    if (c.reachable) {
      ASSERT_TRUE(host.running()) << host.log();
    }
    host.stop();
    EXPECT_EQ(host.log().find(kUnauthenticatedWarning) != std::string::npos, !c.loopback) << host.log();
  }
}

TEST(LoopbackAddress, OnLoopbackPasswordsAreTakenOverPlainHttp) {
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    const std::string root = rootFor("passwd", index++);
    ASSERT_TRUE(addUser(root + "/users", "alice", "secret"));
    CimdProcess host(root, {{"password_file", root + "/users"}, {"address", c.address}});
    if (c.reachable) {
      ASSERT_TRUE(host.running()) << host.log();
      std::map<std::string, std::string> headers = cimHeaders("EnumerateInstances", "root/cimv2");
      headers["Authorization"] = "Basic YWxpY2U6c2VjcmV0";  // alice:secret
      const HttpAnswer a = httpPost(
          host.port(), headers,
          intrinsicCall("EnumerateInstances",
                        "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/></IPARAMVALUE>"));
      EXPECT_EQ(a.status, 200) << a.body;
      EXPECT_EQ(cimErrorCode(a.body), -1) << a.body;
    }
    host.stop();
    EXPECT_EQ(host.log().find(kRefusal) != std::string::npos, !c.loopback) << host.log();
  }
}

}  // namespace
