// Resolving the class tree: inherited features keep their place and their
// description objects, overrides take the place of what they override, and
// descriptions that do not fit their base are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassTree.h"
#include "DescriptionReader.h"

namespace zarn_classgen {
namespace {

// Reads each text as the description file "<n>.mof" and builds the tree.
bool build(const std::vector<std::string>& texts, ClassTree* tree, std::vector<ClassDescription>* classes,
           std::string* error) {
  classes->clear();
  for (size_t i = 0; i < texts.size(); ++i) {
    ClassDescription c;
    // The name comes from the position, so a refusal can be traced to its text: the second one is
    // 1.mof. The first text that cannot be read ends the build, with the reader's message in
    // *error and the earlier descriptions left in *classes.
    if (!readDescription(texts[i], std::to_string(i) + ".mof", &c, error)) return false;
    classes->push_back(c);
  }
  // The classes go in as the texts were given, and that order matters: the first refusal below has
  // B ahead of its base A.
  return tree->build(*classes, error);
}

// "Name@DeclaringClass" per feature, and "->RecordOwner" for a method.
std::vector<std::string> layout(const ResolvedClass& c) {
  std::vector<std::string> out;
  for (const ClassFeature& f : c.features) {
    // For a method the two names can differ: after an override declaredBy is the overriding class,
    // while recordOwner stays the class that introduced it, so Stop in C below gives "Stop@C->A".
    std::string s = f.feature->name + "@" + f.declaredBy->name;
    if (f.feature->isMethod()) s += "->" + f.recordOwner->name;
    out.push_back(s);
  }
  return out;
}

const char kBase[] =
    "class A\n{\n"
    "    [Read] string Name;\n"
    "    uint32 Stop([In] boolean Now);\n"
    "    [Key, Read] string Id;\n"
    "};\n";

// B replaces Name in slot 0 and appends State and Start after A's three features; C replaces Stop
// in slot 1 and appends Extra. B writes its override after a new feature, so the place in the
// description must not decide the slot.
TEST(ClassTree, OverridesKeepThePlaceOfWhatTheyOverride) {
  const std::vector<std::string> texts = {
      kBase,
      "class B : A\n{\n"
      "    [Read] uint16 State;\n"
      "    [Override(\"Name\"), Key, Read] string Name;\n"
      "    uint32 Start();\n"
      "};\n",
      "class C : B\n{\n"
      "    [Override(\"Stop\"), ValueMap {\"0\"}, Values {\"Stopped\"}]\n"
      "    uint32 Stop([In] boolean Now);\n"
      "    [Read] string Extra;\n"
      "};\n",
  };
  ClassTree tree;
  std::vector<ClassDescription> classes;
  std::string error;
  ASSERT_TRUE(build(texts, &tree, &classes, &error)) << error;
  ASSERT_EQ(tree.classes().size(), 3u);

  const ResolvedClass* b = tree.find("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(layout(*b), (std::vector<std::string>{"Name@B", "Stop@A->A", "Id@A", "State@B", "Start@B->B"}));
  // Id comes with A, and B's override turns Name, no key in A, into one: the count follows the
  // overriding qualifiers.
  EXPECT_EQ(b->keys, 2u);
  const ResolvedClass* c = tree.find("c");  // names are looked up regardless of case
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->base, b);
  // The overriding method keeps A's record.
  EXPECT_EQ(layout(*c),
            (std::vector<std::string>{"Name@B", "Stop@C->A", "Id@A", "State@B", "Start@B->B", "Extra@C"}));
  // An override counts as the class's own, so Stop is in the list; Name, which B overrode, is not.
  std::vector<std::string> own;
  for (const ClassFeature* f : c->ownFeatures()) own.push_back(f->feature->name);
  EXPECT_EQ(own, (std::vector<std::string>{"Stop", "Extra"}));
}

TEST(ClassTree, RefusesClassesThatDoNotFitTheirBase) {
  struct Case {
    std::vector<std::string> texts;
    const char* error;
  };
  const Case cases[] = {
      {{"class B : A\n{\n};\n", kBase}, "0.mof:1: base class A must come before B in the class list"},
      {{"class B : Z\n{\n};\n"}, "0.mof:1: unknown base class Z"},
      {{kBase, "class B : a\n{\n};\n"}, "1.mof:1: the base class is spelt A, not a"},
      {{kBase, "class A\n{\n};\n"}, "1.mof:1: class A is described twice (also in 0.mof)"},
      {{kBase, "class B : A\n{\n    [Override(\"Title\")] string Title;\n};\n"},
       "1.mof:3: Title overrides nothing: A has no feature of that name"},
      {{"class B\n{\n    [Override(\"Title\")] string Title;\n};\n"},
       "0.mof:3: Title overrides nothing: B has no base class"},
      {{kBase, "class B : A\n{\n    [Read] string name;\n};\n"},
       "1.mof:3: B inherits name from A; to change it there, mark it Override(\"name\")"},
      {{kBase, "class B : A\n{\n    [Override(\"Name\")] uint16 Name;\n};\n"},
       "1.mof:3: an override keeps the type of A.Name (string)"},
      {{kBase, "class B : A\n{\n    [Override(\"Name\")] string Name[];\n};\n"},
       "1.mof:3: an override keeps the type of A.Name (string)"},
      {{kBase, "class B : A\n{\n    [Override(\"Name\")] uint32 Name();\n};\n"},
       "1.mof:3: Name overrides a property with a method"},
      {{kBase, "class B : A\n{\n    [Override(\"Stop\")] uint32 Stop();\n};\n"},
       "1.mof:3: an override keeps the parameters of A.Stop"},
      {{kBase, "class B : A\n{\n    [Override(\"Stop\")] uint32 Stop([In, Out] boolean Now);\n};\n"},
       "1.mof:3: an override keeps the parameters of A.Stop"},
      {{kBase, "class B : A\n{\n    [Override(\"Stop\")] uint16 Stop([In] boolean Now);\n};\n"},
       "1.mof:3: an override keeps the return type of A.Stop (uint32)"},
      {{kBase, "class B : A\n{\n    [Override(\"Stop\"), Static] uint32 Stop([In] boolean Now);\n};\n"},
       "1.mof:3: an override keeps the method non-static of A.Stop"},
      {{kBase, "class B : A\n{\n    uint32 Find(\n        [Out] Q REF Found);\n};\n"},
       "1.mof:4: parameter Found refers to unknown class Q"},
  };
  for (const Case& c : cases) {
    // Each case gets its own tree and error, so nothing left from an earlier one can satisfy or
    // upset it.
    ClassTree tree;
    std::vector<ClassDescription> classes;
    std::string error;
    EXPECT_FALSE(build(c.texts, &tree, &classes, &error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << "expected: " << c.error << "\ngot: " << error;
  }
}

}  // namespace
}  // namespace zarn_classgen
