#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "cimclient/CimXml.h"
#include "invoke_method/InvokeRequest.h"
#include "invoke_method/ObjectPath.h"

using namespace ZARN::Invoke;
using ZARN::CimClient::percentEncode;

namespace {

ObjectPath parsed(const std::string& text) {
  ObjectPath path;
  std::string error;
  EXPECT_TRUE(parseObjectPath(text, path, error)) << error;
  return path;
}

}  // namespace

TEST(InvokeRequest, CallsTheMethodOnAnInstance) {
  std::string xml = buildInvokeMethodRequest(
      parsed("//somehost/root/cimv2:ZARN_SchedulerService.Name=\"sched\",Port=5,On=TRUE"),
      "StartService", "42");
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
            "<MESSAGE ID=\"42\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>"
            "<METHODCALL NAME=\"StartService\"><LOCALINSTANCEPATH>"
            "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"cimv2\"/>"
            "</LOCALNAMESPACEPATH>"
            "<INSTANCENAME CLASSNAME=\"ZARN_SchedulerService\">"
            "<KEYBINDING NAME=\"Name\"><KEYVALUE VALUETYPE=\"string\">sched</KEYVALUE></KEYBINDING>"
            "<KEYBINDING NAME=\"Port\"><KEYVALUE VALUETYPE=\"numeric\">5</KEYVALUE></KEYBINDING>"
            "<KEYBINDING NAME=\"On\"><KEYVALUE VALUETYPE=\"boolean\">TRUE</KEYVALUE></KEYBINDING>"
            "</INSTANCENAME></LOCALINSTANCEPATH></METHODCALL></SIMPLEREQ></MESSAGE></CIM>\n");
}

TEST(InvokeRequest, CallsAStaticMethodOnAClass) {
  std::string xml = buildInvokeMethodRequest(parsed("interop:ZARN_ScheduledJob"), "Create", "1");
  EXPECT_NE(xml.find("<METHODCALL NAME=\"Create\"><LOCALCLASSPATH>"
                     "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"interop\"/></LOCALNAMESPACEPATH>"
                     "<CLASSNAME NAME=\"ZARN_ScheduledJob\"/></LOCALCLASSPATH></METHODCALL>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("INSTANCENAME"), std::string::npos);
}

TEST(InvokeRequest, KeyValuesReachAnXmlReaderUnchanged) {
  // Markup characters, both quotes, an ampersand that looks like a character
  // reference, line ends and a tab.
  const std::string value = "<a href='x'>&amp; &#x41; \"q\"</a>\r\n\tend  two  blanks";
  ObjectPath path = parsed("root:C");
  path.keys.push_back({"K", value, KeyType::String});
  std::string xml = buildInvokeMethodRequest(path, "M", "1");

  bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  TiXmlBase::SetCondenseWhiteSpace(condensed);
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();
  TiXmlHandle root(document.RootElement());
  const TiXmlElement* keyValue = root.FirstChild("MESSAGE")
                                     .FirstChild("SIMPLEREQ")
                                     .FirstChild("METHODCALL")
                                     .FirstChild("LOCALINSTANCEPATH")
                                     .FirstChild("INSTANCENAME")
                                     .FirstChild("KEYBINDING")
                                     .FirstChild("KEYVALUE")
                                     .ToElement();
  ASSERT_NE(keyValue, nullptr);
  ASSERT_NE(keyValue->GetText(), nullptr);
  EXPECT_EQ(std::string(keyValue->GetText()), value);
}

TEST(InvokeRequest, HeaderValuesAreEscapedToOneSafeToken) {
  ObjectPath path = parsed("//h/root/cimv2:C.Name=\"a b\\\"c\",N=1");
  EXPECT_EQ(cimObjectHeader(path), "root/cimv2:C.Name=%22a%20b%5C%22c%22,N=1");
  EXPECT_EQ(cimMethodHeader("StartService"), "StartService");
  // Nothing that could end a header line or start a new one survives.
  EXPECT_EQ(percentEncode("x\r\nEvil: 1%"), "x%0D%0AEvil:%201%25");
  EXPECT_EQ(percentEncode("\xc3\xa9"), "%C3%A9");
}
