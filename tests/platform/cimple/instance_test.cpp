/*
 * Checks the life cycle of generated instances and the lookups over their class descriptions. The
 * instance tests make objects through a static create, work directly on the property fields and
 * hand the objects back through destroy, since nothing else frees them. The clone tests settle who
 * owns which memory, and the key tests settle which properties decide whether two instances are
 * the same. The last test reads static descriptions and needs no instance.
 */
#include <gtest/gtest.h>

#include "Test_Classes.h"

using namespace cimple;

namespace {

TEST(InstanceCreate, WithoutDefaultsEveryPropertyIsNull) {
  Test_Widget* w = Test_Widget::create();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->meta_class, &Test_Widget::static_meta_class);
  EXPECT_TRUE(w->Name.is_null());
  EXPECT_TRUE(w->Slot.is_null());
  EXPECT_TRUE(w->Flag.is_null());
  EXPECT_TRUE(w->Count.is_null());
  EXPECT_TRUE(w->Label.is_null());
  // The null mark and the value are separate fields, so a null property is also checked for an
  // empty value.
  EXPECT_TRUE(w->Label.value.empty());
  EXPECT_TRUE(w->When.is_null());
  EXPECT_TRUE(w->Codes.is_null());
  EXPECT_EQ(w->Codes.value.size(), 0u);
  EXPECT_TRUE(w->Tags.is_null());
  Test_Widget::destroy(w);
}

TEST(InstanceCreate, WithDefaultsOnlyDefaultedPropertiesAreSet) {
  Test_Widget* w = Test_Widget::create(true);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Count.is_null());
  EXPECT_EQ(w->Count.value, 7);
  EXPECT_FALSE(w->Label.is_null());
  EXPECT_STREQ(w->Label.value.c_str(), "none");
  EXPECT_FALSE(w->When.is_null());
  EXPECT_TRUE(w->When.value.is_interval());
  // The first 14 digits read as days, hours, minutes and seconds: 00000000, 00, 05, 00, so the
  // default is five minutes. The colon at index 21 marks an interval.
  EXPECT_EQ(w->When.value.ascii(), "00000000000500.000000:000");
  ASSERT_FALSE(w->Codes.is_null());
  ASSERT_EQ(w->Codes.value.size(), 2u);
  EXPECT_EQ(w->Codes.value[0], 1);
  EXPECT_EQ(w->Codes.value[1], 2);
  EXPECT_TRUE(w->Name.is_null());
  EXPECT_TRUE(w->Total.is_null());
  EXPECT_TRUE(w->Tags.is_null());
  Test_Widget::destroy(w);
}

TEST(InstanceCreate, NullOrUndersizedDescriptionGivesNull) {
  EXPECT_EQ(create(nullptr, true), nullptr);
  // The fifth field is the instance size. One byte cannot even hold the meta_class pointer that an
  // instance carries, so create has to refuse it.
  Meta_Class tiny = {CIMPLE_FLAG_CLASS, "Tiny", nullptr, 0, 1, nullptr, 0, nullptr};
  EXPECT_EQ(create(&tiny), nullptr);
  destroy(nullptr);  // nothing happens
  EXPECT_EQ(clone(nullptr), nullptr);
}

TEST(InstanceClone, IsADeepCopy) {
  Test_Widget* w = Test_Widget::create(true);
  w->Name.set("alpha");
  w->Slot.set(4);
  w->Tags.set(Array_String());
  w->Tags.value.append("t1");
  w->Caption.set("c");
  w->Caption.clear();  // null but emptied

  Test_Widget* c = w->clone();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, w);
  EXPECT_STREQ(c->Name.value.c_str(), "alpha");
  EXPECT_EQ(c->Slot.value, 4);
  EXPECT_TRUE(c->Caption.is_null());
  EXPECT_EQ(c->Count.value, 7);
  ASSERT_EQ(c->Tags.value.size(), 1u);

  // Changing the copy leaves the original alone.
  c->Name.set("beta");
  c->Tags.value[0] = "changed";
  // This grows the array of the copy from two to three elements. If both shared storage, the size
  // check on w below would see 3.
  c->Codes.value.append(3);
  EXPECT_STREQ(w->Name.value.c_str(), "alpha");
  EXPECT_STREQ(w->Tags.value[0].c_str(), "t1");
  EXPECT_EQ(w->Codes.value.size(), 2u);

  Test_Widget::destroy(w);
  // The copy outlives the original.
  EXPECT_STREQ(c->Tags.value[0].c_str(), "changed");
  Test_Widget::destroy(c);
}

TEST(InstanceClone, ReferencesAreCopiedAndOwned) {
  Test_Widget_Reset_method* r = Test_Widget_Reset_method::create();
  ASSERT_TRUE(r->Job.is_null());
  Test_Widget* job = Test_Widget::create();
  job->Name.set("j");
  job->Slot.set(1);
  // set takes ownership of job. The test must not destroy it as well, or it would be freed twice
  // once r goes.
  r->Job.set(job);
  EXPECT_FALSE(r->Job.is_null());

  Test_Widget_Reset_method* c = r->clone();
  ASSERT_NE(c->Job.get(), nullptr);
  // Equal keys at a different address show that clone copied the referenced instance. A shared
  // pointer would be freed by both destroy calls at the end.
  EXPECT_NE(c->Job.get(), job);
  EXPECT_TRUE(key_eq(c->Job.get(), job));

  // Replacing a reference frees the instance held before (the leak checker
  // of the sanitised build would report it otherwise).
  Test_Widget* other = Test_Widget::create();
  c->Job.set(other);
  EXPECT_EQ(c->Job.get(), other);
  // clear has to free other too, because the test keeps no destroy call for it.
  c->Job.clear();
  EXPECT_TRUE(c->Job.is_null());

  Test_Widget_Reset_method::destroy(r);  // frees job too
  Test_Widget_Reset_method::destroy(c);
}

TEST(InstanceKeys, CompareAndCopyOnlyKeys) {
  Test_Widget* a = Test_Widget::create();
  Test_Widget* b = Test_Widget::create();
  EXPECT_TRUE(key_eq(a, b));  // all keys null on both
  a->Name.set("n");
  EXPECT_FALSE(key_eq(a, b));
  b->Name.set("n");
  a->Slot.set(2);
  b->Slot.set(2);
  // Caption is not a key, so this difference must not change the result of key_eq.
  a->Caption.set("differs");
  EXPECT_TRUE(key_eq(a, b));
  b->Slot.set(3);
  EXPECT_FALSE(key_eq(a, b));
  b->Name.clear();
  b->Name.value = "n";  // same text but null: not equal
  // With Slot back at 2, the null mark on Name is the one key difference left, so the result below
  // depends on it alone.
  b->Slot.set(2);
  EXPECT_FALSE(key_eq(a, b));

  Test_Widget* k = Test_Widget::create();
  // The destination comes first: k receives the keys of a. Its Caption stays null although a has
  // one.
  ASSERT_TRUE(copy_keys(k, a));
  EXPECT_TRUE(key_eq(k, a));
  EXPECT_TRUE(k->Caption.is_null());

  Test_Base* base = Test_Base::create();
  // The two instances are of different classes. Both functions answer false here, even though
  // Test_Base is the base of Test_Widget.
  EXPECT_FALSE(key_eq(base, a));
  EXPECT_FALSE(copy_keys(base, a));
  Test_Base::destroy(base);

  Test_Widget::destroy(a);
  Test_Widget::destroy(b);
  Test_Widget::destroy(k);
}

TEST(MetaClass, LookupIgnoresCaseAndWalksBases) {
  const Meta_Class* mc = &Test_Widget::static_meta_class;
  const Meta_Property* p = find_property(mc, "sLoT");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "Slot");
  EXPECT_EQ(p->type, UINT16);
  EXPECT_NE(p->flags & CIMPLE_FLAG_KEY, 0u);
  EXPECT_EQ(find_property(mc, "reset"), nullptr);  // a method, not a property
  const Meta_Method* m = find_method(mc, "reset");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->meta_class, &Test_Widget_Reset_method::static_meta_class);
  // The description carries the plain method name, without the class prefix of the C++ type.
  EXPECT_STREQ(m->meta_class->name, "Reset");
  // A name has to match in full; a leading part of it is not enough.
  EXPECT_EQ(find_method(mc, "Rese"), nullptr);
  EXPECT_EQ(find_feature(mc, nullptr), nullptr);

  // A description that lists only its own features still finds the base's.
  static const Meta_Class bare = {CIMPLE_FLAG_CLASS, "Bare", nullptr, 0, sizeof(Test_Base),
                                  &Test_Base::static_meta_class, 1, nullptr};
  // bare lists no features of its own, so this hit can only come from its base.
  EXPECT_NE(find_property(&bare, "caption"), nullptr);

  // The base comes first and the derived class second. A class counts as a subclass of itself.
  EXPECT_TRUE(is_subclass(&Test_Base::static_meta_class, mc));
  EXPECT_TRUE(is_subclass(mc, mc));
  EXPECT_FALSE(is_subclass(mc, &Test_Base::static_meta_class));
  EXPECT_FALSE(is_subclass(nullptr, mc));

  EXPECT_EQ(find_meta_class(&test_repository, "test_widget"), mc);
  EXPECT_EQ(find_meta_class(&test_repository, "Nothing"), nullptr);
  EXPECT_STREQ(type_name(DATETIME), "datetime");
  // An unknown type code still yields a printable text instead of null.
  EXPECT_STREQ(type_name(999), "unknown");
}

}  // namespace
