/*
 * Checks that Registration objects link themselves into one global list when constructed, how head
 * and find read that list, and that the version word has the expected value.
 */
#include <gtest/gtest.h>

#include "Test_Classes.h"

using namespace cimple;

namespace {

// Stands in as a procedure whose address can be compared; the tests here never call it.
int no_proc(const Registration*, int, void*, void*, void*, void*, void*, void*, void*, void*) {
  return -1;
}

const char module_name[] = "Test_Module";
// Objects in one source file are constructed in the order of their definitions, so second ends up
// at the head. Another Registration in the same program could break the head and next checks.
Registration first(module_name, "First_Provider", no_proc, &Test_Widget::static_meta_class);
Registration second(module_name, "Second_Provider", no_proc, &Test_Base::static_meta_class);

TEST(RegistrationList, ReadsInReverseOrderOfConstruction) {
  ASSERT_EQ(Registration::head(), &second);
  EXPECT_EQ(second.next, &first);
  EXPECT_EQ(first.next, nullptr);
  // This compares pointers, not text: the name is kept by address.
  EXPECT_EQ(second.module_name, first.module_name);
  EXPECT_STREQ(second.provider_name, "Second_Provider");
  EXPECT_EQ(second.proc, &no_proc);
  EXPECT_EQ(second.meta_class, &Test_Base::static_meta_class);

  EXPECT_EQ(Registration::find("First_Provider"), &first);
  // Unlike the property lookup, this search respects case.
  EXPECT_EQ(Registration::find("first_provider"), nullptr);
  EXPECT_EQ(Registration::find(nullptr), nullptr);
}

TEST(VersionWord, EveryUnitHoldsACopy) {
  EXPECT_EQ(cimple_version_of_this_unit, __cimple_version_1_1_0);
  // Each version part takes one byte: 1, 1, 0 gives 0x01, 0x01, 0x00.
  EXPECT_EQ(__cimple_version_1_1_0, 0x010100);
}

}  // namespace
