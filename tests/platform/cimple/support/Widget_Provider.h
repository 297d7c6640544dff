// A scripted provider of Test_Widget for the adapter's tests: it does what
// the test's script says and keeps copies of what it was given.
#ifndef CIMPLE_TEST_WIDGET_PROVIDER_H
#define CIMPLE_TEST_WIDGET_PROVIDER_H

#include <memory>
#include <string>
#include <vector>

#include "Test_Classes.h"

namespace cimple {

struct Instance_Deleter {
  void operator()(Instance* p) const { destroy(p); }
};
typedef std::unique_ptr<Instance, Instance_Deleter> Owned;

struct Widget_Script {
  int load_status = 0;
  int unload_status = 0;
  int status = 0;          // of instance operations and methods
  bool throw_now = false;  // every operation throws
  bool give_job = false;   // Reset fills its Job reference
  bool set_return_value = true;
  uint32 return_value = 0;
  std::vector<Owned> instances;  // enumerated (as clones); get_instance finds by key
  // get_instance answers 61 (unsupported) at once, whatever status says,
  // and leaves the instance to the framework.
  bool get_unsupported = false;
};

struct Widget_Log {
  std::vector<std::string> calls;
  int live = 0;  // provider objects in existence
  Owned model;   // copies of the last arguments
  Owned instance;
  Owned target;
  Owned record;
  bool target_given = false;
  std::vector<bool> handled;  // what the enumeration's receiver answered, in order
  const CMPIContext* context = nullptr;  // the request context the provider saw
};

struct Widget_Provider {
  typedef Test_Widget Class;
  static Widget_Script script;
  static Widget_Log log;
  static void reset();

  Widget_Provider() { ++log.live; }
  ~Widget_Provider() { --log.live; }

  int load();
  int unload();
  int get_instance(const Class* model, Class*& instance);
  int enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler);
  int create_instance(Class* instance);
  int delete_instance(const Class* instance);
  int modify_instance(const Class* model, const Class* instance);
  int invoke(Test_Widget* target, Instance* record);
};

// The provider's registration (built on first use).
const Registration* widget_registration();

}  // namespace cimple

#endif  // CIMPLE_TEST_WIDGET_PROVIDER_H
