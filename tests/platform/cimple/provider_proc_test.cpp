/*
 * Checks the template that turns numbered operations into calls on a provider object.
 * Recording_Provider notes its operations in static state and returns a status the test chose, so
 * the answer of proc can be compared with what the provider said. The fixture creates and destroys
 * the provider through proc itself, so both life cycle operations run around its tests.
 * Enumeration reports through a callback, collect, which gathers its findings in an Enum_Log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Test_Classes.h"

using namespace cimple;

namespace {

// Records what the procedures called; statuses are chosen per test.
struct Recording_Provider {
  typedef Test_Widget Class;
  // The state is static because proc makes the provider object itself; a test can set the status
  // and read the calls without going through that object.
  static std::vector<std::string> calls;
  static int status;
  static int enumerated;  // instances handed to the handler by enum_instances
  // Counts constructions minus destructions. Zero after teardown shows that the provider was
  // really deleted.
  static int live;

  Recording_Provider() { ++live; }
  ~Recording_Provider() { --live; }

  int load() { return record("load"); }
  int unload() { return record("unload"); }
  int get_instance(const Class* model, Class*& instance) {
    // The copy is handed out whatever status follows, so a test can see that the out pointer
    // arrives even with an error. The caller owns it.
    instance = model->clone();
    return record("get_instance");
  }
  int enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler) {
    // Each clone belongs to the handler once handle is called, so it is not destroyed here.
    for (int i = 0; i < enumerated; ++i) handler->handle(model->clone());
    return record("enum_instances");
  }
  int create_instance(Class*) { return record("create_instance"); }
  int delete_instance(const Class*) { return record("delete_instance"); }
  int modify_instance(const Class* model, const Class* instance) {
    // The two texts show whether both arguments arrived separately. Passing model twice would be
    // logged as modify_instance(same).
    return record(model != instance ? "modify_instance" : "modify_instance(same)");
  }

  int record(const char* what) {
    calls.push_back(what);
    return status;
  }
};
std::vector<std::string> Recording_Provider::calls;
int Recording_Provider::status = 0;
int Recording_Provider::enumerated = 0;
int Recording_Provider::live = 0;

// Slots an operation does not use stay null, as does the registration, so a test names only the
// arguments that matter to it.
int proc(int op, void* a0 = nullptr, void* a1 = nullptr, void* a2 = nullptr, void* a3 = nullptr) {
  return Instance_Provider_Proc_T<Recording_Provider>::proc(nullptr, op, a0, a1, a2, a3, nullptr,
                                                            nullptr, nullptr, nullptr);
}

struct Enum_Log {
  int instances = 0;
  int finals = 0;
  // None of the statuses used by the tests has this value, so a final call that never came cannot
  // look like a result.
  int final_status = -100;
  bool instance_after_final = false;
};

// A non-null instance is a delivery; a null one is the closing call, and only then is the status
// stored.
bool collect(Instance* instance, Enum_Instances_Status status, void* client_data) {
  Enum_Log* log = static_cast<Enum_Log*>(client_data);
  if (instance) {
    // The closing call must come last, so a delivery after it is remembered for the test to
    // reject.
    if (log->finals) log->instance_after_final = true;
    ++log->instances;
    destroy(instance);  // the receiver owns what it is handed
  } else {
    ++log->finals;
    log->final_status = status;
  }
  return true;
}

class ProviderProc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static state outlives a single test, so it is reset before the provider is created.
    Recording_Provider::calls.clear();
    Recording_Provider::status = 0;
    Recording_Provider::enumerated = 0;
    // Creation takes the address of the pointer and writes the new object through it. The
    // operations on an existing provider take the pointer itself.
    ASSERT_EQ(proc(OPERATION_CREATE_PROVIDER, &provider), 0);
    ASSERT_NE(provider, nullptr);
    model = Test_Widget::create();
    // A set key makes the later key_eq checks compare a real value, not just two nulls.
    model->Name.set("m");
  }
  void TearDown() override {
    EXPECT_EQ(proc(OPERATION_DESTROY_PROVIDER, provider), 0);
    EXPECT_EQ(Recording_Provider::live, 0);
    Test_Widget::destroy(model);
  }
  Recording_Provider* provider = nullptr;
  Test_Widget* model = nullptr;
};

TEST_F(ProviderProc, ClassAndRepository) {
  const Meta_Class* mc = nullptr;
  // The class and repository queries are answered without passing a provider object.
  EXPECT_EQ(proc(OPERATION_GET_META_CLASS, &mc), 0);
  EXPECT_EQ(mc, &Test_Widget::static_meta_class);
  const Meta_Repository* repository = nullptr;
  EXPECT_EQ(proc(OPERATION_GET_REPOSITORY, &repository), 0);
  EXPECT_EQ(repository, &test_repository);
}

TEST_F(ProviderProc, OperationsReachTheProviderAndReturnItsStatus) {
  // Success and two different errors must come back unchanged. The call list is cleared in each
  // round, so the expected sequence covers one round.
  for (int status : {0, 61, 1}) {
    Recording_Provider::calls.clear();
    Recording_Provider::status = status;
    Test_Widget* out = nullptr;
    // A second instance is needed so that modify_instance receives two distinct pointers.
    Test_Widget* other = Test_Widget::create();
    EXPECT_EQ(proc(OPERATION_LOAD, provider), status);
    EXPECT_EQ(proc(OPERATION_UNLOAD, provider), status);
    EXPECT_EQ(proc(OPERATION_GET_INSTANCE, provider, model, &out), status);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(key_eq(out, model));
    EXPECT_EQ(proc(OPERATION_CREATE_INSTANCE, provider, model), status);
    EXPECT_EQ(proc(OPERATION_DELETE_INSTANCE, provider, model), status);
    EXPECT_EQ(proc(OPERATION_MODIFY_INSTANCE, provider, model, other), status);
    EXPECT_EQ(Recording_Provider::calls,
              (std::vector<std::string>{"load", "unload", "get_instance", "create_instance",
                                        "delete_instance", "modify_instance"}));
    // out is the clone made by get_instance and belongs to the test.
    Test_Widget::destroy(out);
    Test_Widget::destroy(other);
  }
}

TEST_F(ProviderProc, EnumerationEndsWithOneFinalNullCallCarryingTheStatus) {
  struct Case {
    int delivered;
    int status;
  } cases[] = {{0, 0}, {3, 0}, {2, 1}, {0, 61}};
  // Take {2, 1}: two clones reach collect, enum_instances returns 1, and then one null call
  // carries status 1. So instances is 2, finals is 1, and proc itself answers 1 as well.
  for (const Case& c : cases) {
    Recording_Provider::enumerated = c.delivered;
    Recording_Provider::status = c.status;
    Enum_Log log;
    // The callback travels as a plain pointer in an argument slot, followed by its client data in
    // the next one.
    EXPECT_EQ(proc(OPERATION_ENUM_INSTANCES, provider, model,
                   reinterpret_cast<void*>(&collect), &log),
              c.status);
    EXPECT_EQ(log.instances, c.delivered);
    EXPECT_EQ(log.finals, 1);
    EXPECT_EQ(log.final_status, c.status);
    EXPECT_FALSE(log.instance_after_final);
  }
}

TEST_F(ProviderProc, UnhandledCodesAnswerMinusOneAndTouchNothing) {
  for (int op : {int(OPERATION_INVOKE_METHOD), 11, 12, 14, 99, -3}) {
    // The provider status is 0 here, so -1 can only come from the procedure and not from the
    // provider.
    EXPECT_EQ(proc(op, provider, model, model), -1) << op;
  }
  EXPECT_TRUE(Recording_Provider::calls.empty());
  // The common part alone knows only the life cycle.
  EXPECT_EQ(Provider_Proc_Common_T<Recording_Provider>::proc(nullptr, OPERATION_GET_INSTANCE,
                                                             provider, model, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr),
            -1);
}

TEST(ProviderProcLifeCycle, DestroyingANullProviderDoesNothing) {
  EXPECT_EQ(proc(OPERATION_DESTROY_PROVIDER, nullptr), 0);
  EXPECT_EQ(Recording_Provider::live, 0);
}

TEST(EnumHandler, HandsOverWithStatusOkAndTheClientData) {
  Enum_Log log;
  Enum_Instances_Handler<Test_Widget> handler(collect, &log);
  EXPECT_TRUE(handler.handle(Test_Widget::create()));
  EXPECT_EQ(log.instances, 1);
  // The handler alone sends no closing call; that part belongs to the enumeration operation of the
  // procedure.
  EXPECT_EQ(log.finals, 0);
  // Without a receiver the instance is freed, not leaked.
  Enum_Instances_Handler<Test_Widget> none(nullptr, nullptr);
  EXPECT_FALSE(none.handle(Test_Widget::create()));
}

}  // namespace
