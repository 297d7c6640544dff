/*
 * Plays the provider side of the adapter's tests: the static script decides what an operation
 * answers, and the static log keeps what it received. The adapter enters through
 * widget_registration() and widget_proc, which sends method calls to invoke and leaves the rest to
 * the framework's template. Most operations copy their arguments first and then go through step,
 * so the log is filled even when the script makes them throw. Script and log are shared by all
 * provider objects, so a test calls reset() before it sets up its own script.
 */
#include "Widget_Provider.h"

#include <stdexcept>

namespace cimple {

Widget_Script Widget_Provider::script;
Widget_Log Widget_Provider::log;

void Widget_Provider::reset() {
  script = Widget_Script();
  // Providers that exist now will still count themselves down later: with live at 1, starting
  // again from 0 would end at -1.
  const int live = log.live;
  log = Widget_Log();
  log.live = live;
}

namespace {

// Logs the call and the thread's request context before it may throw, so a test can check both
// after a failed request.
int step(const char* what) {
  Widget_Provider::log.calls.push_back(what);
  Thread_Context* tc = Thread_Context::top();
  Widget_Provider::log.context = tc ? tc->cmpi_context() : nullptr;
  if (Widget_Provider::script.throw_now) throw std::runtime_error(what);
  return Widget_Provider::script.status;
}

Owned copy(const Instance* p) { return Owned(p ? clone(p) : nullptr); }

}  // namespace

int Widget_Provider::load() {
  log.calls.push_back("load");
  return script.load_status;
}

int Widget_Provider::unload() {
  log.calls.push_back("unload");
  return script.unload_status;
}

int Widget_Provider::get_instance(const Class* model, Class*& instance) {
  log.model = copy(model);
  if (script.get_unsupported) {
    log.calls.push_back("get_instance");
    return GET_INSTANCE_UNSUPPORTED;
  }
  int status = step("get_instance");
  for (const Owned& p : script.instances) {
    // The clone is handed out even when the scripted status is an error, as status and instance
    // are set independently.
    if (key_eq(p.get(), model)) instance = static_cast<Class*>(clone(p.get()));
  }
  return status;
}

int Widget_Provider::enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler) {
  log.model = copy(model);
  int status = step("enum_instances");
  // Handing over clones keeps the script's instances for the next request. The loop goes on after
  // a false answer, so handled gets one entry per instance.
  for (const Owned& p : script.instances) log.handled.push_back(handler->handle(static_cast<Class*>(clone(p.get()))));
  return status;
}

int Widget_Provider::create_instance(Class* instance) {
  log.instance = copy(instance);
  int status = step("create_instance");
  // Comes after the copy above, so log.instance shows the request as it arrived, without this
  // name.
  if (status == 0 && instance->Name.is_null()) instance->Name.set("made-by-provider");
  return status;
}

int Widget_Provider::delete_instance(const Class* instance) {
  log.model = copy(instance);
  return step("delete_instance");
}

int Widget_Provider::modify_instance(const Class* model, const Class* instance) {
  log.model = copy(model);
  log.instance = copy(instance);
  return step("modify_instance");
}

int Widget_Provider::invoke(Test_Widget* target, Instance* record) {
  log.target_given = target != nullptr;
  log.target = copy(target);
  int status = step(record->meta_class->name);
  if (eqi(record->meta_class->name, "Make")) {
    Test_Widget_Make_method* m = static_cast<Test_Widget_Make_method*>(record);
    if (!m->Echo.is_null()) {
      String echo = m->Echo.value;
      echo.append("!");
      m->Echo.set(echo);
    }
    if (script.set_return_value) m->return_value.set(script.return_value);
  } else if (eqi(record->meta_class->name, "Reset")) {
    Test_Widget_Reset_method* m = static_cast<Test_Widget_Reset_method*>(record);
    if (!m->Level.is_null()) m->Note.set("level taken");
    if (script.give_job) {
      Test_Widget* job = Test_Widget::create();
      job->Name.set("job-1");
      job->Slot.set(9);
      m->Job.set(job);
    }
    if (script.set_return_value) m->return_value.set(script.return_value);
  } else {
    // An unknown method name overrides the scripted status.
    status = -1;
  }
  // Copied last so that the log holds the outputs too; after a throw in step it keeps its former
  // value.
  log.record = copy(record);
  return status;
}

namespace {

int widget_proc(const Registration* r, int op, void* a0, void* a1, void* a2, void* a3, void* a4,
                void* a5, void* a6, void* a7) {
  // Method calls are taken out here because invoke works on the generic record and picks the
  // method by name.
  if (op == OPERATION_INVOKE_METHOD) {
    return static_cast<Widget_Provider*>(a0)->invoke(static_cast<Test_Widget*>(a1),
                                                     static_cast<Instance*>(a2));
  }
  return Instance_Provider_Proc_T<Widget_Provider>::proc(r, op, a0, a1, a2, a3, a4, a5, a6, a7);
}

}  // namespace

const Registration* widget_registration() {
  // A function-local static is built once, on the first call, even if several threads arrive
  // together.
  static Registration registration("Test_Module", "Test_Widget_Provider", widget_proc,
                                   &Test_Widget::static_meta_class);
  return &registration;
}

}  // namespace cimple
