#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoke_method/InvokeReport.h"
#include "invoke_method/InvokeResponse.h"

using namespace ZARN::Invoke;

namespace {

std::string document(const std::string& methodResponse) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
         "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">\n"
         " <MESSAGE ID=\"7\" PROTOCOLVERSION=\"1.0\">\n"
         "  <SIMPLERSP>\n" +
         methodResponse +
         "\n  </SIMPLERSP>\n"
         " </MESSAGE>\n"
         "</CIM>\n";
}

}  // namespace

TEST(InvokeResponse, ReadsTheReturnValueAndOutParameters) {
  std::string body = document(
      "<METHODRESPONSE NAME=\"StartService\">\n"
      " <RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>0</VALUE></RETURNVALUE>\n"
      " <PARAMVALUE NAME=\"Message\" PARAMTYPE=\"string\"><VALUE>two  blanks &amp; &lt;tag&gt;\n"
      "second line</VALUE></PARAMVALUE>\n"
      " <PARAMVALUE NAME=\"Codes\"><VALUE.ARRAY><VALUE>1</VALUE><VALUE.NULL/><VALUE>3</VALUE>"
      "</VALUE.ARRAY></PARAMVALUE>\n"
      " <PARAMVALUE NAME=\"Job\" PARAMTYPE=\"reference\"><VALUE.REFERENCE><INSTANCEPATH>"
      "<NAMESPACEPATH><HOST>h</HOST><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
      "<NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH></NAMESPACEPATH>"
      "<INSTANCENAME CLASSNAME=\"ZARN_ScheduledJob\"><KEYBINDING NAME=\"InstanceID\">"
      "<KEYVALUE VALUETYPE=\"string\">ZARN_ScheduledJob:\"3\"</KEYVALUE></KEYBINDING>"
      "</INSTANCENAME></INSTANCEPATH></VALUE.REFERENCE></PARAMVALUE>\n"
      " <PARAMVALUE NAME=\"Nothing\"/>\n"
      "</METHODRESPONSE>");
  MethodResponse response;
  std::string error;
  ASSERT_TRUE(parseInvokeMethodResponse(body, "startservice", response, error)) << error;
  EXPECT_FALSE(response.refused);
  EXPECT_FALSE(response.returnValue.null);
  EXPECT_EQ(response.returnValue.text, "0");
  ASSERT_EQ(response.outParameters.size(), 4u);
  EXPECT_EQ(response.outParameters[0].name, "Message");
  EXPECT_EQ(response.outParameters[0].text, "two  blanks & <tag>\nsecond line");
  EXPECT_EQ(response.outParameters[1].text, "1,NULL,3");
  EXPECT_EQ(response.outParameters[2].text,
            "//h/root/cimv2:ZARN_ScheduledJob.InstanceID=\"ZARN_ScheduledJob:\\\"3\\\"\"");
  EXPECT_TRUE(response.outParameters[3].null);

  EXPECT_EQ(formatMethodResponse(response),
            "ReturnValue=0\n"
            "Message=two  blanks & <tag>\\nsecond line\n"
            "Codes=1,NULL,3\n"
            "Job=//h/root/cimv2:ZARN_ScheduledJob.InstanceID=\"ZARN_ScheduledJob:\\\"3\\\"\"\n"
            "Nothing=\n");
  EXPECT_EQ(exitStatusOf(response), kExitSuccess);
}

TEST(InvokeResponse, AMethodWithoutResultStillReportsALine) {
  MethodResponse response;
  std::string error;
  ASSERT_TRUE(parseInvokeMethodResponse(document("<METHODRESPONSE NAME=\"M\"/>"), "M", response,
                                        error))
      << error;
  EXPECT_TRUE(response.returnValue.null);
  EXPECT_EQ(formatMethodResponse(response), "ReturnValue=\n");
}

TEST(InvokeResponse, ReadsTheBrokersRefusal) {
  struct Case {
    const char* error;
    long code;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"<ERROR CODE=\"6\" DESCRIPTION=\"No such instance: ZARN_X\"/>", 6,
       "CIM_ERR_NOT_FOUND: No such instance: ZARN_X\n"},
      {"<ERROR CODE=\"17\"/>", 17,
       "CIM_ERR_METHOD_NOT_FOUND: The specified extrinsic method does not exist\n"},
      {"<ERROR CODE=\"1\" DESCRIPTION=\"line one&#10;line two\"><INSTANCE CLASSNAME=\"CIM_Error\"/>"
       "</ERROR>",
       1, "CIM_ERR_FAILED: line one\\nline two\n"},
      {"<ERROR CODE=\"99\" DESCRIPTION=\"vendor\"/>", 99, "CIM_ERR_99: vendor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    MethodResponse response;
    std::string error;
    ASSERT_TRUE(parseInvokeMethodResponse(
        document(std::string("<METHODRESPONSE NAME=\"M\">") + c.error + "</METHODRESPONSE>"), "M",
        response, error))
        << error;
    EXPECT_TRUE(response.refused);
    EXPECT_EQ(response.errorCode, c.code);
    EXPECT_EQ(formatMethodResponse(response), c.line);
    EXPECT_EQ(exitStatusOf(response), kExitRefused);
  }
}

TEST(InvokeResponse, RejectsWhatIsNotAMethodResponse) {
  struct Case {
    std::string body;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"", "the response is empty"},
      {" \r\n", "the response is empty"},
      {"<html><body>Bad gateway</body></html>", "not a CIM-XML document"},
      {"<CIM><MESSAGE", "not XML"},
      {document("<IMETHODRESPONSE NAME=\"GetInstance\"/>"), "no METHODRESPONSE"},
      {document("<METHODRESPONSE NAME=\"StopService\"><RETURNVALUE><VALUE>0</VALUE></RETURNVALUE>"
                "</METHODRESPONSE>"),
       "answers method \"StopService\", not \"StartService\""},
      {document("<METHODRESPONSE NAME=\"StartService\"><ERROR DESCRIPTION=\"x\"/>"
                "</METHODRESPONSE>"),
       "no numeric CODE"},
      {document("<METHODRESPONSE NAME=\"StartService\"><ERROR CODE=\"6x\"/></METHODRESPONSE>"),
       "no numeric CODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    MethodResponse response;
    std::string error;
    EXPECT_FALSE(parseInvokeMethodResponse(c.body, "StartService", response, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}
