// What a CIM operation request must be before any operation runs: the CIM
// headers, the envelope of the CIM-XML message, and their agreement; each
// refusal with the HTTP status and CIMError header the standard gives.
#include <gtest/gtest.h>

#include "CimPost.h"
#include "zarn/cimxml/operations/CimRequest.h"

using namespace ZARN::CimXml;
using cimd_test::extrinsicCall;
using cimd_test::intrinsicCall;
using cimd_test::localClassPath;
using cimd_test::localInstancePath;

namespace {

CimHttpHeaders headers(const std::string& method, const std::string& object) {
  CimHttpHeaders h;
  h.hasOperation = h.hasMethod = h.hasObject = true;
  h.operation = "MethodCall";
  h.method = method;
  h.object = object;
  return h;
}

const std::string kEnum = intrinsicCall("EnumerateInstances",
                                        "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"X\"/></IPARAMVALUE>");

TEST(CimRequest, IntrinsicAndExtrinsicCalls) {
  CimRequest r;
  ProtocolError e;
  ASSERT_TRUE(parseCimRequest(headers("EnumerateInstances", "root%2Fcimv2"), kEnum, &r, &e)) << e.message;
  EXPECT_TRUE(r.intrinsic);
  EXPECT_EQ(r.messageId, "77");
  EXPECT_EQ(r.methodName, "EnumerateInstances");
  EXPECT_EQ(r.nameSpace, "root/cimv2");

  const std::string call = extrinsicCall("Delete", localInstancePath("ZARN_ScheduledJob", {{"InstanceID", "j:1"}}), "");
  ASSERT_TRUE(parseCimRequest(headers("delete", "root/cimv2:ZARN_ScheduledJob.InstanceID=%22j:1%22"), call, &r, &e))
      << e.message;
  EXPECT_FALSE(r.intrinsic);
  EXPECT_STREQ(r.target->name(), "LOCALINSTANCEPATH");
  // Text keeps its blanks.
  const std::string spaced = extrinsicCall(
      "M", localClassPath("C"), "<PARAMVALUE NAME=\"P\"><VALUE>  two  blanks\n</VALUE></PARAMVALUE>");
  ASSERT_TRUE(parseCimRequest(headers("M", "root/cimv2:C"), spaced, &r, &e)) << e.message;
  EXPECT_EQ(r.target->nextSibling()->firstChild()->text(), "  two  blanks\n");
}

TEST(CimRequest, RefusalsOverHttp) {
  struct Case {
    const char* what;
    CimHttpHeaders headers;
    std::string body;
    int status;
    const char* cimError;
  };
  CimHttpHeaders noOperation = headers("EnumerateInstances", "root/cimv2");
  noOperation.hasOperation = false;
  CimHttpHeaders otherOperation = headers("EnumerateInstances", "root/cimv2");
  otherOperation.operation = "MethodResponse";
  CimHttpHeaders noMethod = headers("EnumerateInstances", "root/cimv2");
  noMethod.hasMethod = false;
  CimHttpHeaders noObject = headers("EnumerateInstances", "root/cimv2");
  noObject.hasObject = false;
  CimHttpHeaders protocol2 = headers("EnumerateInstances", "root/cimv2");
  protocol2.hasProtocolVersion = true;
  protocol2.protocolVersion = "2.0";
  CimHttpHeaders batch = headers("EnumerateInstances", "root/cimv2");
  batch.hasBatch = true;
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string deep = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 100000; ++i) deep += "<CIM>";
  const Case cases[] = {
      {"no CIMOperation", noOperation, kEnum, 400, "unsupported-operation"},
      {"CIMOperation not MethodCall", otherOperation, kEnum, 400, "unsupported-operation"},
      {"protocol 2.0", protocol2, kEnum, 501, "unsupported-protocol-version"},
      {"CIMBatch", batch, kEnum, 501, "multiple-requests-unsupported"},
      {"no CIMMethod", noMethod, kEnum, 400, "header-mismatch"},
      {"no CIMObject", noObject, kEnum, 400, "header-mismatch"},
      {"CIMMethod disagrees", headers("GetInstance", "root/cimv2"), kEnum, 400, "header-mismatch"},
      {"CIMObject disagrees", headers("EnumerateInstances", "root/other"), kEnum, 400, "header-mismatch"},
      {"class in CIMObject disagrees", headers("M", "root/cimv2:Other"),
       extrinsicCall("M", localClassPath("C"), ""), 400, "header-mismatch"},
      {"not well-formed", headers("EnumerateInstances", "root/cimv2"), kEnum.substr(0, kEnum.size() - 7), 400,
       "request-not-well-formed"},
      {"not XML", headers("EnumerateInstances", "root/cimv2"), "{\"json\": true}", 400, "request-not-well-formed"},
      {"empty body", headers("EnumerateInstances", "root/cimv2"), "", 400, "request-not-well-formed"},
      {"deeply nested", headers("EnumerateInstances", "root/cimv2"), deep, 400, "request-not-valid"},
      {"CIMVERSION 3", headers("EnumerateInstances", "root/cimv2"), replace(kEnum, "CIMVERSION=\"2.0\"", "CIMVERSION=\"3.0\""),
       501, "unsupported-cim-version"},
      {"DTDVERSION 1", headers("EnumerateInstances", "root/cimv2"), replace(kEnum, "DTDVERSION=\"2.0\"", "DTDVERSION=\"1.1\""),
       501, "unsupported-dtd-version"},
      {"PROTOCOLVERSION 2", headers("EnumerateInstances", "root/cimv2"),
       replace(kEnum, "PROTOCOLVERSION=\"1.0\"", "PROTOCOLVERSION=\"2.0\""), 501, "unsupported-protocol-version"},
      {"MULTIREQ", headers("EnumerateInstances", "root/cimv2"),
       replace(replace(kEnum, "<SIMPLEREQ>", "<MULTIREQ><SIMPLEREQ>"), "</SIMPLEREQ>", "</SIMPLEREQ></MULTIREQ>"),
       501, "multiple-requests-unsupported"},
      {"no message ID", headers("EnumerateInstances", "root/cimv2"), replace(kEnum, " ID=\"77\"", ""), 400,
       "request-not-valid"},
      {"root is not CIM", headers("EnumerateInstances", "root/cimv2"), "<MESSAGE/>", 400, "request-not-valid"},
      {"no call", headers("EnumerateInstances", "root/cimv2"),
       "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ/></MESSAGE></CIM>",
       400, "request-not-valid"},
      {"no namespace", headers("EnumerateInstances", "root/cimv2"),
       replace(kEnum, "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH>", ""),
       400, "request-not-valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CimRequest r;
    ProtocolError e;
    EXPECT_FALSE(parseCimRequest(c.headers, c.body, &r, &e));
    EXPECT_EQ(e.httpStatus, c.status);
    EXPECT_EQ(e.cimError, c.cimError) << e.message;
  }
}

}  // namespace
