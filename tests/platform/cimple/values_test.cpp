/*
 * Checks the value types that properties are made of: String, Property, Datetime and the arrays.
 * The cases dwell on the edges, such as null pointers, zero against null, and what remains after
 * clear().
 */
#include <gtest/gtest.h>

#include "cimple/Array.h"
#include "cimple/Datetime.h"
#include "cimple/Property.h"
#include "cimple/String.h"

using namespace cimple;

namespace {

TEST(StringValue, ConstructionComparisonAndCase) {
  EXPECT_TRUE(String().empty());
  EXPECT_TRUE(String(static_cast<const char*>(nullptr)).empty());
  String s("Create");
  EXPECT_EQ(s.size(), 6u);
  EXPECT_STREQ(s.c_str(), "Create");
  EXPECT_TRUE(s.equal("Create"));
  EXPECT_FALSE(s.equal("create"));
  EXPECT_TRUE(s.equali("cREATE"));
  // One character too many and, next, one too few: a comparison that stopped at the shorter length
  // would accept both.
  EXPECT_FALSE(s.equali("CreateX"));
  EXPECT_FALSE(s.equali("Creat"));
  EXPECT_TRUE(String().equali(nullptr));
  // Only ASCII letters fold: bytes above 127 must match exactly.
  EXPECT_FALSE(String("\xc3\xa9").equali("\xc3\x89"));

  s = "other";
  EXPECT_EQ(s, String("other"));
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(eqi("KillJob", "killjob"));
  EXPECT_FALSE(eqi("KillJob", "KillJo"));
}

TEST(PropertyValue, NullFlagFollowsSetAndClear) {
  Property<String> p;
  EXPECT_TRUE(p.is_null());
  EXPECT_EQ(p.null, 1);
  p.set("x");
  EXPECT_FALSE(p.is_null());
  EXPECT_EQ(p.null, 0);
  EXPECT_STREQ(p.get().c_str(), "x");
  p.clear();
  EXPECT_TRUE(p.is_null());
  EXPECT_TRUE(p.value.empty());

  Property<uint32> n;
  EXPECT_TRUE(n.is_null());
  EXPECT_EQ(n.value, 0u);
  n.set(0);  // a zero is a value, not null
  EXPECT_FALSE(n.is_null());

  Property<Datetime> d;
  d.set(Datetime("20240515103000.000000+120"));
  d.clear();
  EXPECT_EQ(d.value, Datetime());

  Property<Array_uint16> a;
  a.value.append(3);
  // Appending to value directly does not go through set(), so the flag is lowered by hand; clear()
  // must then undo both the elements and the flag.
  a.null = 0;
  a.clear();
  EXPECT_EQ(a.value.size(), 0u);
  EXPECT_TRUE(a.is_null());
}

TEST(ArrayValue, AppendIndexRemoveClear) {
  Array_String a;
  EXPECT_TRUE(a.empty());
  a.append("a");
  a.append("b");
  a.append("c");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_STREQ(a[1].c_str(), "b");
  a[1] = "B";
  // Shifts the rest down: {a, B, c} becomes {B, c}.
  a.remove(0);
  a.remove(7);  // past the end: nothing
  ASSERT_EQ(a.size(), 2u);
  EXPECT_STREQ(a[0].c_str(), "B");
  Array_String b = a;
  EXPECT_EQ(a, b);
  // Changing the copy must leave the source alone, or the two would still compare equal.
  b.append("d");
  EXPECT_NE(a, b);
  a.clear();
  EXPECT_EQ(a.size(), 0u);
}

}  // namespace
