// Reading class descriptions: what a description says reaches the model,
// and a malformed one is refused with its file, line and what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "DescriptionReader.h"

namespace zarn_classgen {
namespace {

// One text covers the accepted forms. The checks address features by position, counting properties
// and methods together in the order written: Name is 0, Codes 4, Start 7, Stop 8. A feature added
// in the middle shifts the indexes used below.
TEST(DescriptionReader, ReadsClassFeaturesAndQualifiers) {
  const std::string text =
      "// What the class is.\n"
      "//\n"
      "// Second paragraph.\n"
      "[Abstract]\n"
      "class X_Job : X_Base\n"
      "{\n"
      "    [Override(\"Name\"), Key, Read, Required] string Name;\n"
      "    [Read, Write] uint32 Runs = 1;\n"
      "    [Read] sint8 Day = -3;\n"
      "    [Read] boolean Enabled = true;\n"
      "    /* a block comment */ [Read] uint16 Codes[];\n"
      "    [Read, Write(false)] datetime Keep = \"00000000000500.000000:000\";\n"
      "    [Read] string Motto = \"say \\\"hi\\\" \\\\ bye\";\n"
      "    // A static method with documented results.\n"
      "    [Static,\n"
      "     ValueMap {\"0\", \"4096\"},\n"
      "     Values {\"Done\",\n"
      "             \"Started: \" \"see Job\"}]\n"
      "    uint32 Start(\n"
      "        [In, Required] string Target,\n"
      "        [In(false), Out] X_Job REF Job,\n"
      "        [Out] string Notes[],\n"
      "        uint16 Plain);\n"
      "    uint32 Stop();\n"
      "};\n";
  ClassDescription c;
  std::string error;
  ASSERT_TRUE(readDescription(text, "dir/X_Job.mof", &c, &error)) << error;
  EXPECT_EQ(c.name, "X_Job");
  // No description of X_Base is given, yet the read succeeds: the reader keeps the base as a name
  // and does not look it up.
  EXPECT_EQ(c.base, "X_Base");
  EXPECT_TRUE(c.abstract);
  // Three comment lines and [Abstract] come first; the line kept is that of the class keyword, not
  // of its qualifiers.
  EXPECT_EQ(c.line, 5);
  // The slashes and the space after them go; the bare // stays as an empty entry, which keeps the
  // paragraph break.
  EXPECT_EQ(c.comment, (std::vector<std::string>{"What the class is.", "", "Second paragraph."}));
  // Stops the test if the count is off, since the indexes below run up to 8.
  ASSERT_EQ(c.features.size(), 9u);

  const Feature& name = c.features[0];
  EXPECT_TRUE(name.overrides && name.key && name.read && name.required && !name.write);
  EXPECT_EQ(name.line, 7);
  struct Default {
    size_t index;
    ValueType type;
    const char* value;
  };
  // A default is kept as text in each of these types, with the quotes of a literal removed and its
  // escapes resolved: an escaped quote becomes a plain one and a doubled backslash a single one.
  // Codes, index 4, is left out because it has no default.
  for (const Default& d : {Default{1, ValueType::kUint32, "1"}, Default{2, ValueType::kSint8, "-3"},
                           Default{3, ValueType::kBoolean, "true"},
                           Default{5, ValueType::kDatetime, "00000000000500.000000:000"},
                           Default{6, ValueType::kString, "say \"hi\" \\ bye"}}) {
    const Feature& f = c.features[d.index];
    EXPECT_EQ(f.type, d.type) << f.name;
    EXPECT_TRUE(f.hasDefault) << f.name;
    EXPECT_EQ(f.defaultValue, d.value) << f.name;
  }
  EXPECT_TRUE(c.features[4].array);
  EXPECT_FALSE(c.features[4].hasDefault);
  EXPECT_FALSE(c.features[5].write);  // Write(false)

  const Feature& start = c.features[7];
  ASSERT_TRUE(start.isMethod());
  EXPECT_TRUE(start.isStatic);
  // For a method, type is the return type.
  EXPECT_EQ(start.type, ValueType::kUint32);
  // ValueMap and Values are paired by position, and the string in the map becomes a number: "4096"
  // goes with the second meaning. The size is asserted because the next checks read entry 1.
  ASSERT_EQ(start.returnValues.size(), 2u);
  EXPECT_EQ(start.returnValues[1].value, 4096u);
  EXPECT_EQ(start.returnValues[1].meaning, "Started: see Job");  // adjacent literals join
  ASSERT_EQ(start.parameters.size(), 4u);
  const Parameter& target = start.parameters[0];
  EXPECT_TRUE(target.in && target.required && !target.out);
  const Parameter& job = start.parameters[1];
  // In holds by default, so an out-only parameter has to say In(false). A reference keeps the
  // class it points to by name, in referenceClass.
  EXPECT_TRUE(job.reference && !job.in && job.out);
  EXPECT_EQ(job.referenceClass, "X_Job");
  const Parameter& notes = start.parameters[2];
  EXPECT_TRUE(notes.array && notes.in && notes.out);  // In unless said otherwise
  const Parameter& plain = start.parameters[3];
  EXPECT_TRUE(plain.in && !plain.out && !plain.required);
  EXPECT_EQ(plain.type, ValueType::kUint16);

  const Feature& stop = c.features[8];
  // Leaving out both ValueMap and Values is accepted and gives an empty list of return values;
  // giving one without the other is refused below.
  EXPECT_TRUE(stop.isMethod() && !stop.isStatic && stop.parameters.empty() && stop.returnValues.empty());
}

struct Refusal {
  // The whole description, unlike Case::body below, which lacks the class header.
  std::string text;
  const char* error;  // what the message holds, "X.mof:line: ..."
};

void expectRefused(const Refusal& r) {
  ClassDescription out;
  std::string error;
  // The text is printed with a failure, since a table entry has no name of its own to tell it by.
  EXPECT_FALSE(readDescription(r.text, "X.mof", &out, &error)) << r.text;
  EXPECT_NE(error.find(r.error), std::string::npos) << "for:\n" << r.text << "got: " << error;
}

TEST(DescriptionReader, RefusesMalformedFeaturesWithFileAndLine) {
  struct Case {
    const char* body;  // the lines after "class X\n{\n" (so the first is line 3)
    const char* error;
  };
  const Case cases[] = {
      {"    [Read] strnig Name;\n};\n", "X.mof:3: unknown type strnig"},
      {"    [Read, Visible] string Name;\n};\n", "X.mof:3: unknown property qualifier Visible"},
      {"    [Read, Read] string Name;\n};\n", "X.mof:3: qualifier Read is given twice"},
      {"    [Read] string Name\n    [Read] string Other;\n};\n", "X.mof:4: expected ';', found '['"},
      {"    [Read] string Name;\n    [Read] uint16 name;\n};\n", "X.mof:4: the class declares name twice"},
      {"    [Read] uint8 Month = 256;\n};\n", "X.mof:3: expected a decimal number in the range of uint8"},
      {"    [Read] uint16 Code = -1;\n};\n", "X.mof:3: expected a decimal number in the range of uint16"},
      {"    [Read] sint8 Day = 0x10;\n};\n", "X.mof:3: expected a decimal number in the range of sint8"},
      {"    [Read] boolean On = 1;\n};\n", "X.mof:3: expected true or false as the default of On"},
      {"    [Read] datetime At = \"5 minutes\";\n};\n", "X.mof:3: expected a 25-character CIM datetime"},
      {"    [Read] uint16 Codes[] = {1, 2};\n};\n", "X.mof:3: defaults of array properties are not supported"},
      {"    [Read] real32 Ratio = 1;\n};\n", "X.mof:3: defaults of type real32 are not supported"},
      {"    [Read] string Name = \"open;\n};\n", "X.mof:3: a string has no closing quote"},
      {"    [Read] string Name = \"a\\nb\";\n};\n", "X.mof:3: a string holds an escape other than"},
      {"    [Read] X REF Other;\n};\n", "X.mof:3: reference properties are not supported"},
      {"    [Override(\"Caption\")] string Title;\n};\n",
       "X.mof:3: Override(\"Caption\") on Title: an override keeps the name"},
      {"    [Override] string Title;\n};\n", "X.mof:3: Override takes the overridden feature's name"},
      {"    [Key] uint32 Run();\n};\n", "X.mof:3: unknown method qualifier Key"},
      {"    [ValueMap {\"0\", \"1\"}, Values {\"Done\"}]\n    uint32 Run();\n};\n",
       "X.mof:3: method Run: ValueMap and Values must list as many entries (2 and 1)"},
      {"    [Values {\"Done\"}]\n    uint32 Run();\n};\n", "ValueMap and Values must list as many entries (0 and 1)"},
      {"    [ValueMap {\"0..3\"}, Values {\"Done\"}]\n    uint32 Run();\n};\n",
       "X.mof:3: method Run: ValueMap entry \"0..3\" is not a decimal uint32"},
      {"    [ValueMap {\"1\", \"1\"}, Values {\"A\", \"B\"}]\n    uint32 Run();\n};\n",
       "X.mof:3: method Run: ValueMap lists 1 twice"},
      {"    [ValueMap {0}, Values {\"Done\"}]\n    uint32 Run();\n};\n", "qualifier ValueMap takes strings only"},
      {"    uint32 Run(\n        [In(false)] string Name);\n};\n",
       "X.mof:4: parameter Name is neither In nor Out"},
      {"    uint32 Run(\n        [In] string return_value);\n};\n", "X.mof:4: return_value is the name"},
      {"    uint32 Run(\n        [In] string A,\n        [In] uint8 a);\n};\n",
       "X.mof:5: method Run has two parameters named a"},
      {"    uint32 Run(\n        [Key] string A);\n};\n", "X.mof:4: unknown parameter qualifier Key"},
      {"    uint32 Run(\n        [In] string A = \"x\");\n};\n", "X.mof:4: parameters take no defaults"},
      {"    [Read] string Name;\n", "X.mof:4: the class has no closing '}'"},
      {"};\nclass Y\n{\n};\n", "X.mof:4: a description holds one class"},
      {"    [Read] string Name; @\n};\n", "X.mof:3: unexpected character '@'"},
      {"    [Read] string delete;\n};\n", "X.mof:3: delete cannot be a name here: the generated C++ reserves it"},
      {"    uint32 Run(\n        [In] string clone);\n};\n", "X.mof:4: clone cannot be a name here"},
  };
  // The header must stay two lines long: a longer one would shift the line in the expected
  // messages.
  for (const Case& c : cases) expectRefused({std::string("class X\n{\n") + c.body, c.error});
}

TEST(DescriptionReader, RefusesWhatIsNotAClass) {
  const Refusal cases[] = {
      {"", "X.mof:1: expected class, found the end of the file"},
      {"// only a comment\n", "X.mof:2: expected class, found the end of the file"},
      {"[Association]\nclass X\n{\n};\n", "X.mof:1: unknown class qualifier Association"},
      {"class X : \n{\n};\n", "X.mof:2: expected a base class name, found '{'"},
      {"class X\n{\n}\n", "X.mof:4: expected ';', found the end of the file"},
      {"/* open\nclass X\n{\n};\n", "X.mof:1: a comment /* has no closing */"},
  };
  for (const Refusal& c : cases) expectRefused(c);
}

}  // namespace
}  // namespace zarn_classgen
