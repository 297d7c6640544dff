// Many clients at once against the host, in-process with the built module:
// every request is answered, and each one reaches the provider with its own
// caller, so no session token is made for another client's user.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "CimPost.h"
#include "HostRootLayout.h"
#include "zarn/cimxml/connections/CimServer.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/repository/RegistrationFile.h"

using namespace ZARN::CimXml;
using namespace cimd_test;

// Debian's cpp-httplib is not built for ThreadSanitizer. The regular
// expressions it reads requests with are function-local statics, initialised
// under a guard whose fast path the sanitizer cannot see from uninstrumented
// code, so their first use on one pool thread looks unsynchronised with the
// next thread's. Races inside the library are not this test's subject.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

// Lets in "userN" with the password "pw-userN", without a hash's cost.
class NamedUsers : public Authenticator {
 public:
  AuthResult authenticate(const std::string& user, const std::string& password, const std::string&,
                          std::string*) override {
    return user.compare(0, 4, "user") == 0 && password == "pw-" + user ? AuthResult::Accepted : AuthResult::Refused;
  }
};

std::string base64(const std::string& in) {
  static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : in) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) out += k[(buffer >> (bits -= 6)) & 63];
  }
  if (bits) out += k[(buffer << (6 - bits)) & 63];
  while (out.size() % 4) out += '=';
  return out;
}

TEST(CimdConcurrency, ParallelClientsKeepTheirOwnCallers) {
  const std::string root = std::getenv("ZARN_ROOT");
  layOutRoot(root);
  const std::string schema = ZARN_SCHEMA_DIR;
  ClassRepository classes;
  std::string error;
  ASSERT_TRUE(classes.addMofFiles({schema + "/ZARN_Internal_Module-base.mof", schema + "/ZARN_Internal_Module.mof"},
                                  &error))
      << error;
  std::vector<ZARN::Host::ProviderRegistration> regs;
  ASSERT_TRUE(readRegistrationFile(schema + "/ZARN_Internal_Module.reg", &regs, &error)) << error;
  ZARN::Host::Broker broker({ZARN_MODULE_DIR});
  for (const auto& r : regs) ASSERT_TRUE(broker.registerProvider(r).ok());
  CimOperations operations(broker, classes, regs);
  NamedUsers users;
  HostLog log(LogLevel::Off);
  ServerOptions options;
  options.port = 0;
  options.threads = 4;  // fewer threads than clients: connections wait their turn
  CimServer server(options, operations, &users, log);
  ASSERT_TRUE(server.bind(&error)) << error;
  std::thread serving([&server] { server.run(); });

  const int kClients = 8, kRounds = 20;
  const std::string enumerate = intrinsicCall(
      "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/></IPARAMVALUE>");
  const std::string token = extrinsicCall("CreateSessionToken", localClassPath("ZARN_Authentication"), "");
  std::atomic<int> answered{0}, wrong{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const std::string user = "user" + std::to_string(c);
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(c % 2 == 0);  // half reuse their connection, half do not
      client.set_read_timeout(60, 0);
      for (int i = 0; i < kRounds; ++i) {
        const bool list = i % 2 == 0;
        httplib::Headers headers;
        for (const auto& h : cimHeaders(list ? "EnumerateInstances" : "CreateSessionToken",
                                        list ? "root/cimv2" : "root/cimv2:ZARN_Authentication"))
          headers.emplace(h.first, h.second);
        headers.emplace("Authorization", "Basic " + base64(user + ":pw-" + user));
        auto res = client.Post("/cimom", headers, list ? enumerate : token, "application/xml");
        if (!res || res->status != 200) {
          ++wrong;
          continue;
        }
        ++answered;
        if (list) {
          if (res->body.find("INSTANCENAME CLASSNAME=\"ZARN_SchedulerService\"") == std::string::npos) ++wrong;
          continue;
        }
        // The token's session file carries this client's user, no other.
        const std::string before = "<PARAMVALUE NAME=\"Token\" PARAMTYPE=\"string\"><VALUE>";
        const std::string::size_type at = res->body.find(before);
        const std::string value = at == std::string::npos ? std::string() : res->body.substr(at + before.size(), 36);
        if (value.size() != 36 || access((sessionDirectory(root) + user + "-" + value).c_str(), F_OK) != 0) ++wrong;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  server.stop();
  serving.join();
  EXPECT_EQ(answered.load(), kClients * kRounds);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
