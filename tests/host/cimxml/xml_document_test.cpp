// The request parser: what it reads out of a document, what it refuses as
// not well-formed, and the depth bound that keeps a hostile body from
// costing a thread's stack.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "zarn/cimxml/codec/XmlDocument.h"

using namespace ZARN::CimXml;

namespace {

TEST(XmlDocument, ReadsNamesAttributesAndText) {
  XmlDocument doc;
  XmlError error;
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE CIM SYSTEM \"cim.dtd\">\n"
      "<!-- before --><CIM A=\"1\" B = 'x &quot;y&quot; &#65;&#x42;&#xE9;'\tC=\"a\r\nb\tc\">"
      "<VALUE>  two  blanks\r\n</VALUE><E/><VALUE>a &lt;b&gt; &amp;<!-- c -->d<![CDATA[<&x>]]>e</VALUE>"
      "<F><G>inner</G>outer</F></CIM><?pi after?> <!-- after -->\n";
  ASSERT_TRUE(doc.parse(text, 64, &error)) << error.message;
  const XmlElement* cim = doc.root();
  ASSERT_NE(cim, nullptr);
  EXPECT_STREQ(cim->name(), "CIM");
  EXPECT_STREQ(cim->attribute("A"), "1");
  EXPECT_STREQ(cim->attribute("B"), "x \"y\" AB\xC3\xA9");
  EXPECT_STREQ(cim->attribute("C"), "a b c");  // blanks in values become spaces
  EXPECT_EQ(cim->attribute("a"), nullptr);     // names are case-sensitive
  EXPECT_EQ(cim->text(), "");

  const XmlElement* value = cim->firstChild();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->text(), "  two  blanks\n");
  const XmlElement* empty = value->nextSibling();
  EXPECT_STREQ(empty->name(), "E");
  EXPECT_EQ(empty->firstChild(), nullptr);
  EXPECT_EQ(empty->text(), "");
  const XmlElement* mixed = empty->nextSibling();
  EXPECT_EQ(mixed->text(), "a <b> &d<&x>e");
  const XmlElement* f = mixed->nextSibling();
  EXPECT_EQ(f->text(), "outer");
  EXPECT_EQ(f->firstChild()->text(), "inner");
  EXPECT_EQ(f->nextSibling(), nullptr);
}

TEST(XmlDocument, RefusesWhatIsNotWellFormed) {
  const struct {
    const char* text;
    std::size_t line;
  } cases[] = {
      {"", 1},
      {"   \n", 2},
      {"{\"json\": true}", 1},
      {"<A>", 1},
      {"<A></B>", 1},
      {"<A></A><B/>", 1},
      {"<A/>text", 1},
      {"text<A/>", 1},
      {"<A>\n<B></A>", 2},
      {"</A>", 1},
      {"<A B=\"1\" B=\"2\"/>", 1},
      {"<A B=\"1\"C=\"2\"/>", 1},
      {"<A B=1/>", 1},
      {"<A B/>", 1},
      {"<A B=\"<\"/>", 1},
      {"<A B=\"1/>", 1},
      {"<A>&unknown;</A>", 1},
      {"<A>a & b</A>", 1},
      {"<A>&#0;</A>", 1},
      {"<A>&#x110000;</A>", 1},
      {"<A>&#xD800;</A>", 1},
      {"<A>&#12a;</A>", 1},
      {"<A>&#;</A>", 1},
      {"<A>a\x01</A>", 1},
      {"<A B=\"\x1F\"/>", 1},
      {"<A><!-- open </A>", 1},
      {"<A><![CDATA[ open </A>", 1},
      {"<![CDATA[x]]><A/>", 1},
      {"<!DOCTYPE A [<!ENTITY e \"eeee\">]><A>&e;</A>", 1},
      {"<A><!DOCTYPE A></A>", 1},
      {"<A><!ELEMENT></A>", 1},
      {"< A/>", 1},
      {"<1A/>", 1},
      {"<A / >", 1},
      {"<A>\n\n</A\n", 4},
      // What the checks after the parse find, on the line where it stands.
      {"<A/><!DOCTYPE A>", 1},
      {"<!DOCTYPE A [<!ELEMENT A ANY>]>\n<A/>", 1},
      {"<A/>\n<B/>", 2},
      {"<A/>\n\n text", 3},
      {"<A/><![CDATA[x]]>", 1},
      {"<A B=\"&unknown;\"/>", 1},
      {"<A B=\"&#1;\"/>", 1},
      {"<A>\n\n<B C='1' C='2'/></A>", 3},
      {"<A>a\nb\r\nc\rd&x;</A>", 4},
      {"<A>\n<B>\n<![CDATA[\x02]]></B></A>", 3},
      {"<A><![CDATA[\r\n\r\n\r\n\x02]]></A>", 4},
      {"<A>\r<B>\r\n<C></A>", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XmlDocument doc;
    XmlError error;
    EXPECT_FALSE(doc.parse(c.text, 64, &error));
    EXPECT_FALSE(error.tooDeep);
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(doc.root(), nullptr);
  }
  // A bracket in a quoted identifier opens no internal subset.
  {
    XmlDocument doc;
    XmlError error;
    EXPECT_TRUE(doc.parse("<!DOCTYPE A SYSTEM \"a[1].dtd\"><A/>", 64, &error)) << error.message;
  }
  // A NUL byte is no character of a document either, after the root
  // element too.
  for (const std::string& text : {std::string("<A B=\"x\0y\"/>", 12), std::string("<A/>\0<B/>", 9)}) {
    XmlDocument doc;
    XmlError error;
    EXPECT_FALSE(doc.parse(text, 64, &error));
  }
}

TEST(XmlDocument, FindsAnAttributeGivenTwiceAmongMany) {
  std::string many = "<A";
  for (int i = 0; i < 40; ++i) many += " a" + std::to_string(i) + "=\"\"";
  XmlDocument doc;
  XmlError error;
  ASSERT_TRUE(doc.parse(many + "/>", 64, &error)) << error.message;
  EXPECT_STREQ(doc.root()->attribute("a39"), "");
  EXPECT_FALSE(doc.parse(many + "\n a17=\"again\"/>", 64, &error));
  EXPECT_EQ(error.line, 2u);
}

TEST(XmlDocument, KeepsTextAsItStands) {
  const struct {
    const char* text;
    const char* own;
  } cases[] = {
      {"<V> </V>", " "},
      {"<V>\r\n</V>", "\n"},
      {"<V>a\rb</V>", "a\nb"},
      {"<V> <!-- c --> </V>", "  "},
      {"<V><![CDATA[ ]]> </V>", "  "},
      {"<V>x<![CDATA[y]]> </V>", "xy "},
      {"<V>a<W> inner </W> </V>", "a "},
      {"<V>&#32;&#x9;&#10;&#13;</V>", " \t\n\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XmlDocument doc;
    XmlError error;
    ASSERT_TRUE(doc.parse(c.text, 64, &error)) << error.message;
    EXPECT_EQ(doc.root()->text(), c.own);
  }
  // Blanks are normalised in attribute values, but not what references
  // stand for.
  XmlDocument doc;
  XmlError error;
  ASSERT_TRUE(doc.parse("<V A=\"a&#10;b&#9;c\r\nd\"/>", 64, &error)) << error.message;
  EXPECT_STREQ(doc.root()->attribute("A"), "a\nb\tc d");
}

TEST(XmlDocument, BoundsTheDepthOfElements) {
  std::string deep;
  for (int i = 0; i < 64; ++i) deep += "<a>";
  for (int i = 0; i < 64; ++i) deep += "</a>";
  XmlDocument doc;
  XmlError error;
  EXPECT_TRUE(doc.parse(deep, 64, &error)) << error.message;

  const struct {
    std::string text;
    bool within;
  } cases[] = {
      {"<a><b/><b/><b/></a>", true},
      {"<a><b></b><b></b><b></b></a>", true},
      {"<a><!-- <b><b><b> --></a>", true},   // tags in comments are no elements
      {"<a><![CDATA[<b><b><b>]]></a>", true},  // nor in CDATA
      {"<a x=\"/>\"><b></b></a>", true},        // "/>" inside a value closes nothing
      {"<a><b><c/></b></a>", false},
      {"<a x='>'><b><c>", false},              // too deep at the third level, though never closed
      {"<a><b><c><d><e><f><g><h>" + std::string(100000, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    XmlDocument d;
    XmlError e;
    EXPECT_EQ(d.parse(c.text, 2, &e), c.within) << e.message;
    EXPECT_EQ(e.tooDeep, !c.within);
  }

  // A million levels that never close are refused as too deep, not as
  // unclosed.
  std::string hostile;
  for (int i = 0; i < 1000000; ++i) hostile += "<a>";
  EXPECT_FALSE(doc.parse(hostile, 64, &error));
  EXPECT_TRUE(error.tooDeep);
}

TEST(XmlDocument, ManyElementsStayLinked) {
  // More elements, attributes and texts than one block of each holds.
  std::string text = "<R>";
  for (int i = 0; i < 1000; ++i)
    text += "<V N=\"" + std::to_string(i) + "\" M=\"m\">" + std::to_string(i) + "<X/>!</V>";
  text += "</R>";
  XmlDocument doc;
  XmlError error;
  ASSERT_TRUE(doc.parse(text, 64, &error)) << error.message;
  int i = 0;
  for (const XmlElement* v = doc.root()->firstChild(); v; v = v->nextSibling(), ++i) {
    ASSERT_STREQ(v->attribute("N"), std::to_string(i).c_str());
    ASSERT_STREQ(v->attribute("M"), "m");
    ASSERT_EQ(v->text(), std::to_string(i) + "!");
  }
  EXPECT_EQ(i, 1000);
}

// Threads keep the memory of documents they freed for the next: a
// document must keep its own while others are read and freed beside it,
// on its thread and on others, and one freed on another thread than the
// one that read it is as good as any.
TEST(XmlDocument, DocumentsKeepTheirMemoryWhileOthersComeAndGo) {
  auto read = [](int n) {
    std::string text = "<R N=\"" + std::to_string(n) + "\">";
    for (int i = 0; i < 50 * n; ++i) text += "<V>" + std::to_string(i) + "</V>";
    std::unique_ptr<XmlDocument> doc(new XmlDocument);
    XmlError error;
    EXPECT_TRUE(doc->parse(text + "</R>", 64, &error)) << error.message;
    return doc;
  };
  auto intact = [](const XmlDocument& doc, int n) {
    if (doc.root() == nullptr || doc.root()->attribute("N") == nullptr ||
        doc.root()->attribute("N") != std::to_string(n))
      return false;
    int i = 0;
    for (const XmlElement* v = doc.root()->firstChild(); v; v = v->nextSibling(), ++i) {
      if (v->text() != std::to_string(i)) return false;
    }
    return i == 50 * n;
  };

  std::unique_ptr<XmlDocument> first = read(1), second = read(20);
  first.reset();
  std::unique_ptr<XmlDocument> third = read(2);
  EXPECT_TRUE(intact(*second, 20));
  EXPECT_TRUE(intact(*third, 2));

  // Documents read on one thread and freed on another, which then reads
  // its own; this thread reads meanwhile.
  std::vector<std::unique_ptr<XmlDocument>> handed(4);
  std::thread reader([&] {
    for (int n = 0; n < 4; ++n) handed[n] = read(n + 1);
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(intact(*read(n + 5), n + 5));
  });
  reader.join();
  std::thread freer([&] {
    for (int n = 0; n < 4; ++n) {
      EXPECT_TRUE(intact(*handed[n], n + 1));
      handed[n].reset();
      EXPECT_TRUE(intact(*read(n + 1), n + 1));
    }
  });
  EXPECT_TRUE(intact(*read(3), 3));
  freer.join();
  EXPECT_TRUE(intact(*second, 20));
}

}  // namespace
