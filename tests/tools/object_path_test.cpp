#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoke_method/ObjectPath.h"

using ZARN::Invoke::formatObjectPath;
using ZARN::Invoke::KeyBinding;
using ZARN::Invoke::KeyType;
using ZARN::Invoke::ObjectPath;
using ZARN::Invoke::parseObjectPath;

namespace {

struct GoodPath {
  const char* text;
  const char* host;
  const char* nameSpace;
  const char* className;
  std::vector<KeyBinding> keys;
};

bool sameKeys(const std::vector<KeyBinding>& a, const std::vector<KeyBinding>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].value != b[i].value || a[i].type != b[i].type)
      return false;
  return true;
}

}  // namespace

TEST(ObjectPathParser, ReadsThePrintedForms) {
  const KeyType S = KeyType::String, N = KeyType::Numeric, B = KeyType::Boolean;
  const std::vector<GoodPath> cases = {
      {"root/cimv2:ZARN_SchedulerService", "", "root/cimv2", "ZARN_SchedulerService", {}},
      {"interop:CIM_Foo.Name=\"x\"", "", "interop", "CIM_Foo", {{"Name", "x", S}}},
      {"//localhost/root/cimv2:C.Name=\"x\"", "localhost", "root/cimv2", "C", {{"Name", "x", S}}},
      {"//broker.example:5989/root/cimv2:C", "broker.example:5989", "root/cimv2", "C", {}},
      {"//[::1]:5988/root:C", "[::1]:5988", "root", "C", {}},
      // Escaped quotes and backslashes; commas, blanks, '=' and ':' inside.
      {"root:C.Name=\"say \\\"hi\\\", a\\\\b\"", "", "root", "C", {{"Name", "say \"hi\", a\\b", S}}},
      {"root:C.K=\"a, b = c:d.e\"", "", "root", "C", {{"K", "a, b = c:d.e", S}}},
      {"root:C.K=\"  \"", "", "root", "C", {{"K", "  ", S}}},
      {"root:C.K=\"\"", "", "root", "C", {{"K", "", S}}},
      {"root:C.K=\"it's $(x); `y`\"", "", "root", "C", {{"K", "it's $(x); `y`", S}}},
      {"root:C.K=\"\xc3\xa9t\xc3\xa9\"", "", "root", "C", {{"K", "\xc3\xa9t\xc3\xa9", S}}},
      // Several keys, plain numbers and booleans, blanks around separators.
      {"root/cimv2:CIM_Service.CreationClassName=\"CIM_Service\",Name=\"sched\",SystemName=\"h\"",
       "", "root/cimv2", "CIM_Service",
       {{"CreationClassName", "CIM_Service", S}, {"Name", "sched", S}, {"SystemName", "h", S}}},
      {"root:C.A=42, B = -7 ,C=true,D=False,E=0x1F,F=1.5e3", "", "root", "C",
       {{"A", "42", N}, {"B", "-7", N}, {"C", "TRUE", B}, {"D", "FALSE", B}, {"E", "0x1F", N},
        {"F", "1.5e3", N}}},
      {"  root:C.K=1\n", "", "root", "C", {{"K", "1", N}}},
  };
  for (const GoodPath& c : cases) {
    SCOPED_TRACE(c.text);
    ObjectPath path;
    std::string error;
    ASSERT_TRUE(parseObjectPath(c.text, path, error)) << error;
    EXPECT_EQ(path.host, c.host);
    EXPECT_EQ(path.nameSpace, c.nameSpace);
    EXPECT_EQ(path.className, c.className);
    EXPECT_TRUE(sameKeys(path.keys, c.keys));
    EXPECT_EQ(path.isClass(), c.keys.empty());

    // The printed form reads back as the same path.
    ObjectPath again;
    ASSERT_TRUE(parseObjectPath(formatObjectPath(path), again, error)) << error;
    EXPECT_EQ(again.host, path.host);
    EXPECT_EQ(again.nameSpace, path.nameSpace);
    EXPECT_EQ(again.className, path.className);
    EXPECT_TRUE(sameKeys(again.keys, path.keys));
  }
}

TEST(ObjectPathParser, RejectsMalformedPathsWithAReason) {
  struct BadPath {
    const char* text;
    const char* reason;  // part of the error
  };
  const std::vector<BadPath> cases = {
      {"", "empty"},
      {"   ", "empty"},
      {"CIM_Foo", "missing namespace"},
      {":CIM_Foo", "missing namespace"},
      {"root//cimv2:C", "empty namespace segment"},
      {"root/:C", "namespace ends with '/'"},
      {"ro ot:C", "invalid character in namespace"},
      {"root:", "expected a class name at character 6"},
      {"root:9C", "expected a class name"},
      {"root:C.", "expected a key name"},
      {"root:C;rm -rf /", "unexpected character after the class name"},
      {"root:C.Name", "expected '='"},
      {"root:C.Name=", "missing value of key \"Name\""},
      {"root:C.Name=\"x", "unterminated string value of key \"Name\""},
      {"root:C.Name=\"x\\", "unterminated string value"},
      {"root:C.Name=\"x\\n\"", "invalid escape"},
      {"root:C.Name=x", "must be a quoted string, a number, TRUE or FALSE"},
      {"root:C.Name=1 2", "must be a quoted string"},
      {"root:C.Name=\"x\"y", "expected ',' or the end"},
      {"root:C.Name=\"x\",", "expected a key name"},
      {"root:C.Name=\"x\",name=\"y\"", "key \"name\" given twice"},
      {"root:C.Name=\"a\x01" "b\"", "control character"},
      {"//host/root", "missing namespace"},
      {"//host", "not closed by '/'"},
      {"///root:C", "invalid host"},
      {"//host:0/root:C", "invalid host"},
      {"//host:99999/root:C", "invalid host"},
      {"//ho st/root:C", "invalid host"},
  };
  for (const BadPath& c : cases) {
    SCOPED_TRACE(c.text);
    ObjectPath path;
    std::string error;
    EXPECT_FALSE(parseObjectPath(c.text, path, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(ObjectPathFormat, QuotesStringsAndLeavesOutTheHostOnRequest) {
  ObjectPath path;
  path.host = "h:5988";
  path.nameSpace = "root/cimv2";
  path.className = "C";
  path.keys = {{"S", "a\"b\\c", KeyType::String}, {"N", "5", KeyType::Numeric}};
  EXPECT_EQ(formatObjectPath(path), "//h:5988/root/cimv2:C.S=\"a\\\"b\\\\c\",N=5");
  EXPECT_EQ(formatObjectPath(path, false), "root/cimv2:C.S=\"a\\\"b\\\\c\",N=5");
}
