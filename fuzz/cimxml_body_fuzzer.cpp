// A CIM-XML request arriving at the embedded host: the CIM headers and the
// body, checked against each other, then answered by the host's operations
// over the built module, loaded through the in-house broker as zarn-cimd
// loads it, for a caller of any name.
//
// Properties checked: a refused request names its HTTP status and CIMError;
// an accepted one is answered with a whole CIM message carrying a CIM
// status, whatever its parameters hold. What the requests leave behind (the
// jobs they created, session files) is removed after each input, so that no
// input depends on an earlier one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "FuzzSupport.h"
#include "zarn/InstallRoot.h"
#include "zarn/cimxml/operations/CimOperations.h"
#include "zarn/cimxml/operations/CimRequest.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/repository/RegistrationFile.h"
#include "zarn/host/Broker.h"

using namespace ZARN::CimXml;
using ZARN::Host::Broker;
using ZARN::Host::CallContext;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

Broker* g_broker = nullptr;
ClassRepository* g_classes = nullptr;
CimOperations* g_operations = nullptr;

void setUp() {
  std::string error;
  g_classes = new ClassRepository();
  const std::string schema = ZARN_SCHEMA_DIR;
  if (!g_classes->addMofFiles({schema + "/ZARN_Internal_Module-base.mof", schema + "/ZARN_Internal_Module.mof"},
                              &error)) {
    zarn_fuzz::fail(__FILE__, __LINE__, "the schema does not load: " + error);
  }
  std::vector<ZARN::Host::ProviderRegistration> registrations;
  if (!readRegistrationFile(schema + "/ZARN_Internal_Module.reg", &registrations, &error)) {
    zarn_fuzz::fail(__FILE__, __LINE__, "the registration file does not load: " + error);
  }
  g_broker = new Broker({ZARN_MODULE_DIR});
  for (const auto& registration : registrations) {
    ZARN::Host::CimStatus status = g_broker->registerProvider(registration);
    if (!status.ok()) zarn_fuzz::fail(__FILE__, __LINE__, "cannot register " + registration.className);
  }
  g_operations = new CimOperations(*g_broker, *g_classes, registrations);
}

CallContext callerOf(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return CallContext();
    case 1: return CallContext::unauthenticated();
    default: return CallContext::forUser(input.ConsumeRandomLengthString(40));
  }
}

// Deletes every job the input created and every session it made.
void removeLeftovers() {
  const CimObjectPath jobs("root/cimv2", "ZARN_ScheduledJob");
  ZARN::Host::RequestResult listed = g_broker->enumerateInstanceNames(CallContext(), jobs);
  for (const CimObjectPath& job : listed.paths) g_broker->invokeMethod(CallContext(), job, "Delete");
  boost::system::error_code ignored;
  boost::filesystem::remove_all(ZARN::installPath("var/lib/zarn/core/session"), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zarn_fuzz::requirePrivateRoot("cimxml_body_fuzzer");
  setUp();
  // After the module loaded: it reads the logging settings while it loads.
  zarn_fuzz::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  CimHttpHeaders headers;
  const uint8_t present = input.ConsumeIntegral<uint8_t>();
  headers.hasOperation = (present & 1) == 0;
  headers.operation = (present & 2) ? "methodcall" : "MethodCall";
  headers.hasProtocolVersion = (present & 4) != 0;
  headers.protocolVersion = (present & 8) ? "1.0" : "2.1";
  headers.hasBatch = (present & 16) != 0 && (present & 32) != 0;
  headers.hasMethod = headers.hasObject = (present & 64) == 0;
  headers.method = input.ConsumeRandomLengthString(64);
  headers.object = input.ConsumeRandomLengthString(128);
  const CallContext caller = callerOf(input);
  const std::string body = input.ConsumeRemainingBytesAsString();

  CimRequest request;
  ProtocolError error;
  if (!parseCimRequest(headers, body, &request, &error)) {
    FUZZ_CHECK(error.httpStatus >= 400 && error.httpStatus < 600 && !error.cimError.empty(),
               "a refusal with status " << error.httpStatus << " and CIMError '" << error.cimError << "'");
    return 0;
  }
  OperationOutcome outcome;
  const std::string response = g_operations->respond(request, caller, &outcome);
  FUZZ_CHECK(response.find("<MESSAGE ") != std::string::npos && response.find("</CIM>") != std::string::npos,
             "the answer is no whole CIM message: " << response);
  FUZZ_CHECK(outcome.cimStatus >= 0 && outcome.cimStatus <= 17, "the CIM status " << outcome.cimStatus);
  FUZZ_CHECK((outcome.cimStatus == 0) == (response.find("<ERROR ") == std::string::npos),
             "status " << outcome.cimStatus << " disagrees with the answer: " << response);
  removeLeftovers();
  return 0;
}
