#include "auth_broker.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "session_support.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"

using ZARN::Host::CallContext;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;
using ZARN::Host::MethodArgs;
using ZARN::Host::MethodResult;

namespace zarn_test {

namespace {

const CimObjectPath kClass("root/cimv2", "ZARN_Authentication");

TokenResult toTokenResult(const MethodResult& r) {
  TokenResult out;
  out.ok = r.ok();
  if (!r.returnValue.isNull()) out.returnValue = static_cast<int64_t>(r.returnValue.asUnsigned());
  if (const CimValue* token = r.outArg("Token")) {
    // A missing or null Token leaves the optional empty, while an empty string is kept, so tests
    // can tell the two apart.
    if (!token->isNull()) out.token = token->asString();
  }
  return out;
}

}  // namespace

AuthBroker::AuthBroker() : m_broker({ZARN_MODULE_DIR}) {
  ZARN::Host::ProviderRegistration reg;
  reg.className = "ZARN_Authentication";
  reg.providerName = "ZARN_Authentication_Provider";
  reg.location = "ZARN_Internal_Module";
  reg.nameSpaces = {"root/cimv2"};
  m_ready = m_broker.registerProvider(reg).ok();
}

TokenResult AuthBroker::create(const CallContext& ctx) {
  // The client's own Token is sent and must never come back.
  MethodArgs in = {{"Token", CimValue::string("client-chosen")}};
  return toTokenResult(m_broker.invokeMethod(ctx, kClass, "CreateSessionToken", in));
}

TokenResult AuthBroker::remove(const CallContext& ctx, const char* token) {
  MethodArgs in;
  if (token != nullptr) in.push_back({"Token", CimValue::string(token)});
  return toTokenResult(m_broker.invokeMethod(ctx, kClass, "DeleteSessionToken", in));
}

TokenResult AuthBroker::createUntilGone(const std::string& user, const std::string& gone) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    TokenResult made = create(user);
    if (!exists(gone) || made.returnValue != 0 || std::chrono::steady_clock::now() > deadline) return made;
    remove(user, *made.token);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string sessionDir() { return ZARN::installPath("var/lib/zarn/core/session/"); }

void resetSessionDir() {
  removeTree(sessionDir());
  writeFile(ZARN::installPath("var/lib/zarn/core/.keep"), "");
}

void emptySessionDir() {
  resetSessionDir();
  mkdir(sessionDir().c_str(), 0700);
}

std::string plantSession(const std::string& name, int64_t age) {
  std::string file = sessionDir() + name;
  writeFile(file, "");
  setFileTime(file, static_cast<int64_t>(time(nullptr)) - age);
  return file;
}

}  // namespace zarn_test
