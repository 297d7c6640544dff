// Small described classes for the framework's tests: a base class, a class
// with one property of every CIM type the module uses and two keys, and the
// records of its methods.
#ifndef CIMPLE_TEST_CLASSES_H
#define CIMPLE_TEST_CLASSES_H

#include "cimple/cimple.h"

namespace cimple {

struct Test_Base : Instance {
  Property<String> Name;  // key
  Property<String> Caption;
  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(Test_Base)
};

struct Test_Widget : Instance {
  Property<String> Name;  // key
  Property<String> Caption;
  Property<uint16> Slot;  // key
  Property<boolean> Flag;
  Property<uint8> Small;
  Property<sint8> Signed;
  Property<uint16> Count;  // default 7
  Property<uint32> Total;
  Property<String> Label;   // default "none"
  Property<Datetime> When;  // default 5 minutes
  Property<Array_uint16> Codes;  // default {1, 2}
  Property<Array_String> Tags;
  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(Test_Widget)
};

// Test_Widget.Reset(Level: uint16 In, Job: ref Test_Widget Out, Note: string Out)
struct Test_Widget_Reset_method : Instance {
  Property<uint16> Level;
  Ref<Test_Widget> Job;
  Property<String> Note;
  Property<uint32> return_value;
  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(Test_Widget_Reset_method)
};

// static Test_Widget.Make(Text: string In, Count: uint32 In, When: datetime In,
// Codes: uint16[] In, Tags: string[] In, Flag: boolean In, Small: uint8 In,
// Signed: sint8 In, Echo: string In Out)
struct Test_Widget_Make_method : Instance {
  Property<String> Text;
  Property<uint32> Count;
  Property<Datetime> When;
  Property<Array_uint16> Codes;
  Property<Array_String> Tags;
  Property<boolean> Flag;
  Property<uint8> Small;
  Property<sint8> Signed;
  Property<String> Echo;
  Property<uint32> return_value;
  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(Test_Widget_Make_method)
};

extern const Meta_Repository test_repository;

}  // namespace cimple

#endif  // CIMPLE_TEST_CLASSES_H
