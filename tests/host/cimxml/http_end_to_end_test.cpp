// zarn-cimd at the HTTP level with requests no ordinary client sends: over
// the size limit, not XML, without the CIM headers, deeply nested, to other
// paths; each gets the answer the standard gives, and the host goes on
// serving. Also keep-alive, M-POST, the interop namespace, the Basic
// challenge and the credential cache.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdlib>
#include <memory>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"

using namespace cimd_test;

namespace {

const std::string kEnumerate = intrinsicCall(
    "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/></IPARAMVALUE>");

class Http : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/http";
    layOutRoot(root);
    host.reset(new CimdProcess(root, {{"authentication", "none"}, {"max_request_size", "65536"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  static void TearDownTestSuite() { host.reset(); }
  void SetUp() override { ASSERT_TRUE(host && host->running()); }

  static std::unique_ptr<CimdProcess> host;
};

std::unique_ptr<CimdProcess> Http::host;

TEST_F(Http, AWellFormedRequest) {
  HttpAnswer a = httpPost(host->port(), cimHeaders("EnumerateInstances", "root%2Fcimv2"), kEnumerate);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.header("CIMOperation"), "MethodResponse");
  EXPECT_EQ(a.header("Content-Type"), "application/xml; charset=\"utf-8\"");
  EXPECT_NE(a.body.find("<VALUE.NAMEDINSTANCE><INSTANCENAME CLASSNAME=\"ZARN_SchedulerService\">"), std::string::npos)
      << a.body;
}

TEST_F(Http, MalformedRequestsGetTheirStatusAndTheHostStaysUp) {
  std::string deepButSmall;
  for (int i = 0; i < 9000; ++i) deepButSmall += "<a>";
  std::map<std::string, std::string> noOperation = cimHeaders("EnumerateInstances", "root/cimv2");
  noOperation.erase("CIMOperation");
  const struct {
    const char* what;
    std::map<std::string, std::string> headers;
    std::string body;
    int status;
    const char* cimError;
  } cases[] = {
      {"a body over the size limit", cimHeaders("EnumerateInstances", "root/cimv2"), std::string(70000, ' ') + kEnumerate,
       413, ""},
      {"not well-formed", cimHeaders("EnumerateInstances", "root/cimv2"), kEnumerate.substr(0, 120), 400,
       "request-not-well-formed"},
      {"not XML at all", cimHeaders("EnumerateInstances", "root/cimv2"), "\x01\x02\xff garbage", 400,
       "request-not-well-formed"},
      {"nested past any CIM message", cimHeaders("EnumerateInstances", "root/cimv2"), deepButSmall, 400,
       "request-not-valid"},
      {"no CIMOperation header", noOperation, kEnumerate, 400, "unsupported-operation"},
      {"headers that disagree with the body", cimHeaders("GetClass", "root/cimv2"), kEnumerate, 400, "header-mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpAnswer a = httpPost(host->port(), c.headers, c.body);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_EQ(a.header("CIMError"), c.cimError);
    EXPECT_EQ(httpPost(host->port(), cimHeaders("EnumerateInstances", "root/cimv2"), kEnumerate).status, 200);
  }
}

TEST_F(Http, CimErrorsComeInsideAnOkResponse) {
  const struct {
    const char* what;
    std::string method, object, body;
    const char* code;
  } cases[] = {
      {"an operation nobody knows", "Frobnicate", "root/cimv2", intrinsicCall("Frobnicate", ""), "<ERROR CODE=\"7\""},
      {"another namespace", "EnumerateInstances", "root/none",
       intrinsicCall("EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>",
                     "root/none"),
       "<ERROR CODE=\"3\""},
      {"an unknown class", "EnumerateInstances", "root/cimv2",
       intrinsicCall("EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"Nope\"/></IPARAMVALUE>"),
       "<ERROR CODE=\"5\""},
      {"a parameter of the wrong type", "Create", "root/cimv2:ZARN_ScheduledJob",
       extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                     "<PARAMVALUE NAME=\"RunDay\" PARAMTYPE=\"sint8\"><VALUE>Tuesday</VALUE></PARAMVALUE>"),
       "<ERROR CODE=\"4\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpAnswer a = httpPost(host->port(), cimHeaders(c.method, c.object), c.body);
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.body.find(c.code), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("<MESSAGE ID=\"77\""), std::string::npos);
  }
}

TEST_F(Http, OnlyPostsToTheCimPath) {
  httplib::Client client("127.0.0.1", host->port());
  auto get = client.Get("/cimom");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
  EXPECT_EQ(httpPost(host->port(), cimHeaders("EnumerateInstances", "root/cimv2"), kEnumerate, "/other").status, 404);
}

TEST_F(Http, KeepsTheConnectionOpenBetweenRequests) {
  httplib::Client client("127.0.0.1", host->port());
  client.set_keep_alive(true);
  httplib::Headers headers;
  for (const auto& h : cimHeaders("EnumerateInstances", "root/cimv2")) headers.emplace(h.first, h.second);
  for (int i = 0; i < 3; ++i) {
    auto res = client.Post("/cimom", headers, kEnumerate, "application/xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Connection"), "close");
    EXPECT_NE(res->get_header_value("Keep-Alive"), "");
  }
  EXPECT_TRUE(client.is_socket_open());
}

TEST_F(Http, MPostIsNotImplementedSoClientsFallBackToPost) {
  httplib::Client client("127.0.0.1", host->port());
  httplib::Request req;
  req.method = "M-POST";
  req.path = "/cimom";
  req.set_header("Man", "http://www.dmtf.org/cim/mapping/http/v1.0;ns=73");
  req.set_header("73-CIMOperation", "MethodCall");
  req.set_header("Content-Type", "application/xml; charset=\"utf-8\"");
  req.body = kEnumerate;
  auto res = client.send(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 501);
  EXPECT_EQ(res->get_header_value("Connection"), "close");
  EXPECT_EQ(httpPost(host->port(), cimHeaders("EnumerateInstances", "root/cimv2"), kEnumerate).status, 200);
}

TEST_F(Http, TheInteropNamespaceIsServed) {
  const std::string call = intrinsicCall(
      "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"CIM_Namespace\"/></IPARAMVALUE>",
      "root/interop");
  HttpAnswer a = httpPost(host->port(), cimHeaders("EnumerateInstances", "root/interop"), call);
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("<VALUE>root/cimv2</VALUE>"), std::string::npos) << a.body;
  EXPECT_NE(a.body.find("<VALUE>root/interop</VALUE>"), std::string::npos) << a.body;
}

TEST_F(Http, ASecondHostCannotTakeTheSamePort) {
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/http-second";
  layOutRoot(root);
  CimdProcess second(root, {{"authentication", "none"}, {"port", std::to_string(host->port())}});
  EXPECT_FALSE(second.running());
  EXPECT_NE(second.log().find("cannot listen on 127.0.0.1 port " + std::to_string(host->port())), std::string::npos)
      << second.log();
}

TEST(HttpAuthentication, TheChallengeComesBeforeTheBodyIsLookedAt) {
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/http-auth";
  layOutRoot(root);
  ASSERT_TRUE(addUser(root + "/users", "carol", "s3cret"));
  CimdProcess host(root, {{"password_file", root + "/users"}, {"realm", "test realm"}});
  ASSERT_TRUE(host.running()) << host.log();
  for (const char* authorization : {"", "Basic Y2Fyb2w6d3Jvbmc=", "Basic !!!", "Digest x"}) {
    SCOPED_TRACE(authorization);
    std::map<std::string, std::string> headers = cimHeaders("EnumerateInstances", "root/cimv2");
    if (*authorization) headers["Authorization"] = authorization;
    HttpAnswer a = httpPost(host.port(), headers, "not even XML");
    EXPECT_EQ(a.status, 401);
    EXPECT_EQ(a.header("WWW-Authenticate"), "Basic realm=\"test realm\"");
    EXPECT_EQ(a.header("CIMError"), "");
  }
  std::map<std::string, std::string> headers = cimHeaders("EnumerateInstances", "root/cimv2");
  headers["Authorization"] = "Basic Y2Fyb2w6czNjcmV0";  // carol:s3cret
  EXPECT_EQ(httpPost(host.port(), headers, kEnumerate).status, 200);
  EXPECT_EQ(httpPost(host.port(), headers, "not even XML").status, 400);
}

// The cache remembers carol's password, yet a new one set through the
// password tool counts from the next request, and the old one no more.
TEST(HttpAuthentication, APasswordChangeCountsAtOnceDespiteTheCache) {
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/http-auth-cache";
  layOutRoot(root);
  ASSERT_TRUE(addUser(root + "/users", "carol", "s3cret"));
  CimdProcess host(root, {{"password_file", root + "/users"}, {"auth_cache_seconds", "3600"}});
  ASSERT_TRUE(host.running()) << host.log();
  std::map<std::string, std::string> oldPassword = cimHeaders("EnumerateInstances", "root/cimv2");
  oldPassword["Authorization"] = "Basic Y2Fyb2w6czNjcmV0";  // carol:s3cret
  std::map<std::string, std::string> newPassword = oldPassword;
  newPassword["Authorization"] = "Basic Y2Fyb2w6bmV3LXNlY3JldA==";  // carol:new-secret
  EXPECT_EQ(httpPost(host.port(), oldPassword, kEnumerate).status, 200);
  EXPECT_EQ(httpPost(host.port(), oldPassword, kEnumerate).status, 200);
  EXPECT_EQ(httpPost(host.port(), newPassword, kEnumerate).status, 401);
  ASSERT_TRUE(addUser(root + "/users", "carol", "new-secret"));
  EXPECT_EQ(httpPost(host.port(), oldPassword, kEnumerate).status, 401);
  EXPECT_EQ(httpPost(host.port(), newPassword, kEnumerate).status, 200);
}

}  // namespace
