/*
 * Builds the static description tables through which the framework sees Test_Base, Test_Widget and
 * the argument records of Reset and Make. The tables form a chain: PROP ties a struct member to
 * its name, type, offset and default, a feature array points at these entries, and a Meta_Class
 * holds the array with its length and the struct size. Methods hang off Test_Widget as Meta_Method
 * entries that lead to their record classes. A new member therefore needs its PROP line, a pointer
 * in the feature array and a higher count, all in step with the header.
 */
#include "Test_Classes.h"

namespace cimple {

CIMPLE_META_BEGIN

#define PROP(CLASS, NAME, FLAGS, TYPE, SUB, DEFAULT)                                \
  static const Meta_Property CLASS##_##NAME = {{CIMPLE_FLAG_PROPERTY | (FLAGS), #NAME}, \
                                               TYPE, SUB, CIMPLE_OFFSETOF(CLASS, NAME), DEFAULT}

// Test_Base
PROP(Test_Base, Name, CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, STRING, 0, nullptr);
PROP(Test_Base, Caption, CIMPLE_FLAG_READ, STRING, 0, nullptr);
static const Meta_Feature* const Test_Base_features[] = {&Test_Base_Name, &Test_Base_Caption};
// The 2 is the length of the feature array and must move with it, since a bare pointer carries no
// length. The 1 after the null superclass matches the single key, Name.
const Meta_Class Test_Base::static_meta_class = {
    CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT, "Test_Base", Test_Base_features, 2,
    sizeof(Test_Base), nullptr, 1, &test_repository};

// Test_Widget
static const uint16 count_default = 7;
static const uint16 codes_default_elements[] = {1, 2};
// Pairs the elements with their number, because the default slot of a property is a bare pointer
// and could not tell how many there are.
static const Meta_Value_Array codes_default = {codes_default_elements, 2};

// Name and Caption are described again, not shared with Test_Base: the struct derives from
// Instance directly, so the offsets have to be taken within Test_Widget.
PROP(Test_Widget, Name, CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, STRING, 0, nullptr);
PROP(Test_Widget, Caption, CIMPLE_FLAG_READ, STRING, 0, nullptr);
PROP(Test_Widget, Slot, CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, UINT16, 0, nullptr);
PROP(Test_Widget, Flag, CIMPLE_FLAG_READ, BOOLEAN, 0, nullptr);
PROP(Test_Widget, Small, CIMPLE_FLAG_READ, UINT8, 0, nullptr);
PROP(Test_Widget, Signed, CIMPLE_FLAG_READ, SINT8, 0, nullptr);
PROP(Test_Widget, Count, CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, UINT16, 0, &count_default);
PROP(Test_Widget, Total, CIMPLE_FLAG_READ, UINT32, 0, nullptr);
PROP(Test_Widget, Label, CIMPLE_FLAG_READ, STRING, 0, "none");
// An interval, read as 8 digits of days, then hours, minutes and seconds: 00000000 00 05 00 gives
// 5 minutes.
PROP(Test_Widget, When, CIMPLE_FLAG_READ, DATETIME, 0, "00000000000500.000000:000");
// Members of an Array_ type carry -1 here, single values 0. The default must then point at a
// Meta_Value_Array, not at a plain element.
PROP(Test_Widget, Codes, CIMPLE_FLAG_READ, UINT16, -1, &codes_default);
PROP(Test_Widget, Tags, CIMPLE_FLAG_READ, STRING, -1, nullptr);

// Test_Widget_Reset_method
PROP(Test_Widget_Reset_method, Level, CIMPLE_FLAG_IN, UINT16, 0, nullptr);
// Written out by hand because PROP makes Meta_Property entries; a reference names its target class
// where a property has a type.
static const Meta_Reference Test_Widget_Reset_method_Job = {
    {CIMPLE_FLAG_REFERENCE | CIMPLE_FLAG_OUT, "Job"}, &Test_Widget::static_meta_class,
    CIMPLE_OFFSETOF(Test_Widget_Reset_method, Job)};
PROP(Test_Widget_Reset_method, Note, CIMPLE_FLAG_OUT, STRING, 0, nullptr);
PROP(Test_Widget_Reset_method, return_value, CIMPLE_FLAG_OUT, UINT32, 0, nullptr);
static const Meta_Feature* const Test_Widget_Reset_method_features[] = {
    &Test_Widget_Reset_method_Level, &Test_Widget_Reset_method_Job, &Test_Widget_Reset_method_Note,
    &Test_Widget_Reset_method_return_value};
// The name is the CIM method's, not the struct's: Widget_Provider::invoke compares it to tell
// which record it was handed.
const Meta_Class Test_Widget_Reset_method::static_meta_class = {
    CIMPLE_FLAG_METHOD, "Reset", Test_Widget_Reset_method_features, 4,
    sizeof(Test_Widget_Reset_method), nullptr, 0, &test_repository};

// Test_Widget_Make_method
PROP(Test_Widget_Make_method, Text, CIMPLE_FLAG_IN | CIMPLE_FLAG_REQUIRED, STRING, 0, nullptr);
PROP(Test_Widget_Make_method, Count, CIMPLE_FLAG_IN, UINT32, 0, nullptr);
PROP(Test_Widget_Make_method, When, CIMPLE_FLAG_IN, DATETIME, 0, nullptr);
PROP(Test_Widget_Make_method, Codes, CIMPLE_FLAG_IN, UINT16, -1, nullptr);
PROP(Test_Widget_Make_method, Tags, CIMPLE_FLAG_IN, STRING, -1, nullptr);
PROP(Test_Widget_Make_method, Flag, CIMPLE_FLAG_IN, BOOLEAN, 0, nullptr);
PROP(Test_Widget_Make_method, Small, CIMPLE_FLAG_IN, UINT8, 0, nullptr);
PROP(Test_Widget_Make_method, Signed, CIMPLE_FLAG_IN, SINT8, 0, nullptr);
PROP(Test_Widget_Make_method, Echo, CIMPLE_FLAG_IN | CIMPLE_FLAG_OUT, STRING, 0, nullptr);
PROP(Test_Widget_Make_method, return_value, CIMPLE_FLAG_OUT, UINT32, 0, nullptr);
static const Meta_Feature* const Test_Widget_Make_method_features[] = {
    &Test_Widget_Make_method_Text,  &Test_Widget_Make_method_Count,
    &Test_Widget_Make_method_When,  &Test_Widget_Make_method_Codes,
    &Test_Widget_Make_method_Tags,  &Test_Widget_Make_method_Flag,
    &Test_Widget_Make_method_Small, &Test_Widget_Make_method_Signed,
    &Test_Widget_Make_method_Echo,  &Test_Widget_Make_method_return_value};
const Meta_Class Test_Widget_Make_method::static_meta_class = {
    CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC, "Make", Test_Widget_Make_method_features, 10,
    sizeof(Test_Widget_Make_method), nullptr, 0, &test_repository};

static const Meta_Method Test_Widget_Reset = {
    {CIMPLE_FLAG_METHOD, "Reset"}, &Test_Widget_Reset_method::static_meta_class, UINT32};
static const Meta_Method Test_Widget_Make = {
    {CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC, "Make"}, &Test_Widget_Make_method::static_meta_class,
    UINT32};

// Twelve properties and two methods make the 14 given below; Reset stands between Slot and Flag,
// so methods do not come as a block at the end.
static const Meta_Feature* const Test_Widget_features[] = {
    &Test_Widget_Name,  &Test_Widget_Caption, &Test_Widget_Slot,  &Test_Widget_Reset,
    &Test_Widget_Flag,  &Test_Widget_Small,   &Test_Widget_Signed, &Test_Widget_Count,
    &Test_Widget_Total, &Test_Widget_Label,   &Test_Widget_When,  &Test_Widget_Codes,
    &Test_Widget_Tags,  &Test_Widget_Make};
const Meta_Class Test_Widget::static_meta_class = {
    CIMPLE_FLAG_CLASS, "Test_Widget", Test_Widget_features, 14, sizeof(Test_Widget),
    &Test_Base::static_meta_class, 2, &test_repository};

#undef PROP

CIMPLE_META_END

static const Meta_Class* const test_classes[] = {&Test_Base::static_meta_class,
                                                 &Test_Widget::static_meta_class};
// The header's extern declaration gives this const external linkage and lets the tables above take
// its address before it is defined.
const Meta_Repository test_repository = {test_classes, 2};

}  // namespace cimple
