#include <gtest/gtest.h>

#include <string>

#include "cimclient/EnumerateNamesRequest.h"
#include "cimclient/EnumerateNamesResponse.h"

using namespace ZARN::CimClient;

namespace {

std::string document(const std::string& answer) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
         "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">\n"
         " <MESSAGE ID=\"7\" PROTOCOLVERSION=\"1.0\">\n"
         "  <SIMPLERSP>\n" +
         answer +
         "\n  </SIMPLERSP>\n"
         " </MESSAGE>\n"
         "</CIM>\n";
}

const char* const kName =
    "<INSTANCENAME CLASSNAME=\"ZARN_SchedulerService\"><KEYBINDING NAME=\"Name\">"
    "<KEYVALUE VALUETYPE=\"string\">Scheduler Service</KEYVALUE></KEYBINDING></INSTANCENAME>";

}  // namespace

TEST(EnumerateNamesRequest, NamesTheClassInTheNamespace) {
  EXPECT_EQ(buildEnumerateInstanceNamesRequest("root/cimv2", "ZARN_SchedulerService", "42"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
            "<MESSAGE ID=\"42\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>"
            "<IMETHODCALL NAME=\"EnumerateInstanceNames\"><LOCALNAMESPACEPATH>"
            "<NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH>"
            "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/>"
            "</IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>\n");
  EXPECT_EQ(enumerateInstanceNamesHeaders("root/cimv2"),
            (std::vector<std::string>{"CIMMethod: EnumerateInstanceNames", "CIMObject: root/cimv2"}));
}

TEST(EnumerateNamesResponse, ReadsTheNamesOrTheRefusal) {
  struct Case {
    std::string body;
    std::size_t names;
    long code;  // 0: not refused
    const char* description;
  } cases[] = {
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstanceNames\"><IRETURNVALUE>" + std::string(kName) +
                "\n" + kName + "</IRETURNVALUE></IMETHODRESPONSE>"),
       2, 0, ""},
      {document("<IMETHODRESPONSE NAME=\"enumerateinstancenames\"><IRETURNVALUE/></IMETHODRESPONSE>"), 0, 0, ""},
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstanceNames\"/>"), 0, 0, ""},
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstanceNames\">"
                "<ERROR CODE=\"5\" DESCRIPTION=\"no &quot;ZARN&quot; classes\"/></IMETHODRESPONSE>"),
       0, 5, "no \"ZARN\" classes"},
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstanceNames\"><ERROR CODE=\"1\"/></IMETHODRESPONSE>"), 0, 1,
       ""},
  };
  for (const Case& c : cases) {
    InstanceNamesResponse response;
    std::string error;
    ASSERT_TRUE(parseEnumerateInstanceNamesResponse(c.body, response, error)) << error << "\n" << c.body;
    EXPECT_EQ(response.nameCount, c.names) << c.body;
    EXPECT_EQ(response.refused, c.code != 0) << c.body;
    EXPECT_EQ(response.errorCode, c.code) << c.body;
    EXPECT_EQ(response.errorDescription, c.description) << c.body;
  }
}

TEST(EnumerateNamesResponse, RefusesWhatIsNotSuchAnAnswer) {
  struct Case {
    std::string body;
    const char* error;
  } cases[] = {
      {"", "the response is empty"},
      {"<CIM><MESSAGE>", "the response is not XML ("},
      {"<CIM>\xc3</CIM>", "the response is not XML (it is not UTF-8)"},
      {"<html/>", "the response is not a CIM-XML document"},
      {document("<METHODRESPONSE NAME=\"EnumerateInstanceNames\"/>"), "the response holds no IMETHODRESPONSE"},
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstances\"><IRETURNVALUE/></IMETHODRESPONSE>"),
       "the response answers \"EnumerateInstances\", not \"EnumerateInstanceNames\""},
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstanceNames\"><ERROR CODE=\"x\"/></IMETHODRESPONSE>"),
       "the ERROR of the response has no numeric CODE"},
      {document("<IMETHODRESPONSE NAME=\"EnumerateInstanceNames\"><IRETURNVALUE>" + std::string(kName) +
                "<VALUE.NAMEDINSTANCE/></IRETURNVALUE></IMETHODRESPONSE>"),
       "the response returns VALUE.NAMEDINSTANCE, not instance names"},
  };
  for (const Case& c : cases) {
    InstanceNamesResponse response;
    std::string error;
    EXPECT_FALSE(parseEnumerateInstanceNamesResponse(c.body, response, error)) << c.body;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}
