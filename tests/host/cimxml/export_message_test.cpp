// What the host sends a listener and how it reads the answer: the export
// request reads back through the host's own decoder, an embedded
// SourceInstance included; a listener's answer counts as taken only when it
// is an export response without ERROR; a listener URL is logged without
// its credentials.
#include <gtest/gtest.h>

#include "zarn/cimxml/codec/CimXmlDecoder.h"
#include "zarn/cimxml/codec/XmlDocument.h"
#include "zarn/cimxml/delivery/ExportMessage.h"
#include "zarn/cimxml/delivery/ListenerUrl.h"
#include "zarn/cimxml/repository/ClassRepository.h"

using namespace ZARN::CimXml;
using ZARN::Host::CimDateTime;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

const XmlElement* child(const XmlElement* e, const char* name) {
  for (const XmlElement* c = e ? e->firstChild() : nullptr; c; c = c->nextSibling())
    if (isElement(c, name)) return c;
  return nullptr;
}

const XmlElement* property(const XmlElement* instance, const std::string& name) {
  for (const XmlElement* c = instance->firstChild(); c; c = c->nextSibling()) {
    const char* n = c->attribute("NAME");
    if (n && name == n) return c;
  }
  return nullptr;
}

CimInstance job(const std::string& state) {
  CimInstance j(CimObjectPath("root/cimv2", "ZARN_ScheduledJob"));
  j.set("InstanceID", CimValue::string("ZARN:job-7"));
  j.set("Name", CimValue::string("nightly <backup> & \"more\""));
  j.set("JobState", CimValue::uint16(state == "running" ? 4 : 2));
  j.set("ErrorCode", CimValue::null(CMPI_uint16));
  return j;
}

}  // namespace

TEST(ExportMessage, RequestReadsBackWithItsEmbeddedInstances) {
  CimInstance indication(CimObjectPath("root/interop", "CIM_InstModification"));
  indication.set("IndicationIdentifier", CimValue::string("zarn-42"));
  indication.set("IndicationTime", CimValue::dateTime(CimDateTime()));
  indication.set("SourceInstance", CimValue::instance(job("running")));
  indication.set("PreviousInstance", CimValue::instance(job("new")));
  indication.set("SourceInstanceHost", CimValue::string("host.example"));

  const std::string body = exportIndicationRequest(indication, 99);
  ASSERT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << body;
  XmlDocument document;
  XmlError xmlError;
  ASSERT_TRUE(document.parse(body, 64, &xmlError)) << xmlError.message << "\n" << body;
  const XmlElement* cim = document.root();
  ASSERT_TRUE(isElement(cim, "CIM"));
  EXPECT_STREQ(cim->attribute("CIMVERSION"), "2.0");
  EXPECT_STREQ(cim->attribute("DTDVERSION"), "2.0");
  const XmlElement* message = child(cim, "MESSAGE");
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->attribute("ID"), "99");
  EXPECT_STREQ(message->attribute("PROTOCOLVERSION"), "1.0");
  const XmlElement* call = child(child(message, "SIMPLEEXPREQ"), "EXPMETHODCALL");
  ASSERT_NE(call, nullptr);
  EXPECT_STREQ(call->attribute("NAME"), "ExportIndication");
  const XmlElement* parameter = child(call, "EXPPARAMVALUE");
  ASSERT_NE(parameter, nullptr);
  EXPECT_STREQ(parameter->attribute("NAME"), "NewIndication");
  const XmlElement* instanceElement = child(parameter, "INSTANCE");
  ASSERT_NE(instanceElement, nullptr);

  ClassRepository noClasses;
  std::string error;
  CimInstance read;
  ASSERT_TRUE(readInstance(instanceElement, "root/interop", noClasses, &read, &error)) << error;
  EXPECT_EQ(read.className(), "CIM_InstModification");
  ASSERT_NE(read.get("IndicationIdentifier"), nullptr);
  EXPECT_EQ(*read.get("IndicationIdentifier"), CimValue::string("zarn-42"));
  ASSERT_NE(read.get("IndicationTime"), nullptr);
  EXPECT_EQ(read.get("IndicationTime")->type(), CMPI_dateTime);

  // What listeners look for: a string property marked as an embedded
  // instance, whose text is the instance's own CIM-XML.
  for (const char* name : {"SourceInstance", "PreviousInstance"}) {
    SCOPED_TRACE(name);
    const XmlElement* p = property(instanceElement, name);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name(), "PROPERTY");
    EXPECT_STREQ(p->attribute("TYPE"), "string");
    EXPECT_STREQ(p->attribute("EmbeddedObject"), "instance");
    XmlDocument embedded;
    ASSERT_TRUE(embedded.parse(elementText(child(p, "VALUE")), 64, &xmlError)) << xmlError.message;
    CimInstance source;
    ASSERT_TRUE(readInstance(embedded.root(), "root/cimv2", noClasses, &source, &error)) << error;
    EXPECT_EQ(source.className(), "ZARN_ScheduledJob");
    ASSERT_NE(source.get("Name"), nullptr);
    EXPECT_EQ(source.get("Name")->asString(), "nightly <backup> & \"more\"");
    ASSERT_NE(source.get("JobState"), nullptr);
    EXPECT_EQ(source.get("JobState")->asUnsigned(), std::string(name) == "SourceInstance" ? 4u : 2u);
  }
}

TEST(ExportMessage, RequestHeaders) {
  const std::vector<std::string>& headers = exportRequestHeaders();
  for (const char* h : {"Content-Type: application/xml; charset=\"utf-8\"", "CIMExport: MethodRequest",
                        "CIMExportMethod: ExportIndication"})
    EXPECT_NE(std::find(headers.begin(), headers.end(), h), headers.end()) << h;
}

TEST(ExportMessage, OnlyAnExportResponseWithoutErrorIsTaken) {
  const std::string head = "<?xml version=\"1.0\" ?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
                           "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEEXPRSP>";
  const std::string tail = "</SIMPLEEXPRSP></MESSAGE></CIM>";
  const struct {
    std::string body;
    bool taken;
    const char* error;
  } cases[] = {
      {head + "<EXPMETHODRESPONSE NAME=\"ExportIndication\"/>" + tail, true, ""},
      {head + "<EXPMETHODRESPONSE NAME=\"ExportIndication\"><IRETURNVALUE/></EXPMETHODRESPONSE>" + tail, true, ""},
      {head + "<EXPMETHODRESPONSE NAME=\"ExportIndication\"><ERROR CODE=\"4\" DESCRIPTION=\"bad\"/>"
              "</EXPMETHODRESPONSE>" + tail,
       false, "the listener answered error 4: bad"},
      {head + tail, false, "the answer is not an export response"},
      {"<CIM><MESSAGE><SIMPLERSP><IMETHODRESPONSE NAME=\"x\"/></SIMPLERSP></MESSAGE></CIM>", false,
       "the answer is not an export response"},
      {"", false, nullptr},
      {"<html>", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::string error;
    EXPECT_EQ(readExportResponse(c.body, &error), c.taken);
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
    if (!c.taken) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(ListenerUrl, CheckedAndLoggedWithoutCredentials) {
  const struct {
    const char* url;
    bool valid;
    const char* logged;
  } cases[] = {
      {"http://127.0.0.1:5000", true, "http://127.0.0.1:5000/"},
      {"https://listener.example/cimlistener/x", true, "https://listener.example/cimlistener/x"},
      {"https://alice:s3cret@listener.example:5001/l", true, "https://listener.example:5001/l"},
      {"http://alice@listener.example/", true, "http://listener.example/"},
      {"file:///etc/passwd", false, nullptr},
      {"ftp://listener.example/", false, nullptr},
      {"localhost:5000", false, nullptr},
      {"not a url", false, "(not a URL)"},
      {"", false, "(not a URL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    EXPECT_EQ(checkListenerUrl(c.url, &error), c.valid);
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
    if (!c.valid) {
      EXPECT_FALSE(error.empty());
    }
    const std::string logged = urlForLog(c.url);
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    EXPECT_EQ(logged.find("alice"), std::string::npos);
    if (c.logged) {
      EXPECT_EQ(logged, c.logged);
    }
  }
}
