// Inputs the fuzz targets (fuzz/) found to break a property, each kept as a
// plain test of the behaviour that is now right.
#include <gtest/gtest.h>

#include <string>

#include "invoke_method/InvokeResponse.h"
#include "support/TempDir.h"
#include "zarn/Config.h"
#include "zarn/cimxml/operations/CimRequest.h"
#include "zarn/Util.h"

namespace {

using zarn_test::readFile;
using zarn_test::writeFile;

// set_keyvalue_file stopped at the first line of the key that held the new
// value, though a read takes the last line: "k=1, k=2" set to 1 was reported
// done and still read 2.
TEST(FuzzFindings, SetKeyValueFileWritesWhenALaterLineOfTheKeyWouldWin) {
  zarn_test::TempDir dir;
  const std::string path = dir.file("vars");
  ASSERT_TRUE(writeFile(path, "k=1\n# note\nk=2\n"));
  ASSERT_TRUE(ZARN::Util::set_keyvalue_file(path, "k", "1"));
  std::string value;
  ASSERT_TRUE(ZARN::Util::get_keyvalue_file(path, "k", value));
  EXPECT_EQ("1", value);
  EXPECT_EQ("k=1\n# note\n", readFile(path));
}

// Sets `key` in a runtime file that starts with `head` and holds one other
// entry, then loads the saved file afresh: it must load, with both values.
void expectSetSurvivesASave(const std::string& head, const std::string& key, const std::string& value) {
  zarn_test::TempDir dir;
  const std::string path = dir.file("provider-runtime.xml");
  ASSERT_TRUE(writeFile(path, head +
                                  "<service><properties><property name=\"other\" value=\"kept\"/>"
                                  "</properties></service>\n"));
  {
    ZARN::Config config;
    ASSERT_TRUE(config.addFile(path, true));
    ASSERT_TRUE(config.set(key, value));
  }
  ZARN::Config reread;
  ASSERT_TRUE(reread.addFile(path, true)) << "the saved file no longer loads:\n" << readFile(path);
  std::string found;
  EXPECT_TRUE(reread.get(key, found));
  EXPECT_EQ(value, found);
  EXPECT_TRUE(reread.get("other", found));
  EXPECT_EQ("kept", found);
}

// A file that declares itself XML 1.0 (and so UTF-8) was read a character
// at a time, each lead byte taking its length from the byte alone. A value
// with a lead byte lacking its continuation bytes then swallowed what came
// after it: an escaped character came back as its entity text, and at the
// end of a value the closing quote went, so the saved file no longer loaded
// and the next start set it aside with every entry in it.
TEST(FuzzFindings, ValuesWithBrokenUtf8SequencesSurviveASaveInADeclaredFile) {
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"lead byte before an escape", "a\xE6<b\xC3&c\xF0'd"},
      {"lead byte at the end", "tail\xE6"},
      {"lead byte at the end, double quote inside", "{\"k\":\"\xDC"},
      {"continuation bytes alone", "\x80\xBF\xC0\xC1\xF5\xFF>"},
      {"whole sequences", "caf\xC3\xA9 \xE2\x82\xAC <&>"},
  };
  for (const char* declaration : {"<?xml version=\"1.0\" ?>\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                                  "\xEF\xBB\xBF", ""}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " after " + declaration);
      expectSetSurvivesASave(declaration, "jobList", c.value);
    }
  }
}

// The parser takes declaration values without quotes; the library's printer
// wrote them back in quotes as they were, so a '&' or a quote in one made a
// saved file that no longer loaded.
TEST(FuzzFindings, DeclarationValuesReadWithoutQuotesSurviveASave) {
  for (const char* declaration : {"<?xml version=&#x- ?>", "<?xml version=1.0 encoding=a&b<c standalone=&lt; ?>",
                                  "<?xml version='1.0' encoding='a\"b' ?>",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"}) {
    SCOPED_TRACE(declaration);
    expectSetSurvivesASave(std::string(declaration) + "\n", "k", "new");
  }
}

// Text whose storage goes on past its end with the bytes `beyond`: what a
// reader that runs past the end of the text would find there.
std::string withBytesBeyondItsEnd(const std::string& text, const std::string& beyond) {
  std::string whole = text + '\0' + beyond;
  whole.resize(text.size());  // the storage keeps what stood behind
  return whole;
}

// The XML library, reading UTF-8, takes a lead byte's length from the byte
// alone and steps over the end of the text when the lead byte is its last
// byte: it parsed whatever lay behind the request body in memory (the
// fuzzer saw it read past the buffer). A truncated request must be refused,
// whatever lies behind it.
TEST(FuzzFindings, ARequestBodyEndingInALeadByteIsRefusedNotReadBeyondItsEnd) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
      "<MESSAGE ID=\"7\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ><IMETHODCALL NAME=\"EnumerateClassNames\">"
      "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"x";
  const std::string tail = "\"/></LOCALNAMESPACEPATH></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
  ZARN::CimXml::CimHttpHeaders headers;
  headers.hasOperation = headers.hasMethod = headers.hasObject = true;
  headers.operation = "MethodCall";
  headers.method = "EnumerateClassNames";
  headers.object = "root/x";
  for (const char* lead : {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F\x98"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(lead)));
    // The lead byte stands last; behind the end, the rest of a request.
    const std::string body = withBytesBeyondItsEnd(head + lead, std::string(3, 'x') + tail);
    ZARN::CimXml::CimRequest request;
    ZARN::CimXml::ProtocolError error;
    EXPECT_FALSE(ZARN::CimXml::parseCimRequest(headers, body, &request, &error)) << "a truncated body was accepted";
    EXPECT_EQ(400, error.httpStatus);
    EXPECT_EQ("request-not-well-formed", error.cimError) << error.message;
  }
}

// The same in the method-invocation tool, reading a broker's answer.
TEST(FuzzFindings, AResponseEndingInALeadByteIsRefusedNotReadBeyondItsEnd) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
      "<MESSAGE ID=\"7\" PROTOCOLVERSION=\"1.0\"><SIMPLERSP><METHODRESPONSE NAME=\"Run\">"
      "<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>0";
  const std::string tail = "</VALUE></RETURNVALUE></METHODRESPONSE></SIMPLERSP></MESSAGE></CIM>";
  for (const char* lead : {"\xC3", "\xE2", "\xF0"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(lead)));
    const std::string body = withBytesBeyondItsEnd(head + lead, std::string(3, '0') + tail);
    ZARN::Invoke::MethodResponse response;
    std::string error;
    EXPECT_FALSE(ZARN::Invoke::parseInvokeMethodResponse(body, "Run", response, error))
        << "a truncated answer was accepted";
  }
}

}  // namespace
