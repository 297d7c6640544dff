// The module's registration list and the three registration procedures,
// called the way the framework's adapter calls them: every operation code,
// method routing by name, and the enumeration's closing call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIM_ConcreteJob.h"
#include "CIM_EnabledLogicalElement.h"
#include "CIM_Job.h"
#include "CIM_Service.h"
#include "ZARN_Authentication.h"
#include "ZARN_ScheduledJob.h"
#include "SchedulerImpl.h"
#include "ZARN_SchedulerService.h"
#include "module.h"
#include "repository.h"

namespace cimple {
namespace {

// Drives the module's registration procedures directly, with no broker in between, and compares
// the raw integer status of each operation with the expected number. A test finds a record by
// walking the linked list that cimple_module() heads, and null means that no record carries the
// name. Loaded brackets the work on one provider: create and load on entry, unload and destroy on
// exit. Renamed builds method records under a chosen spelling, and Received collects what an
// enumeration delivers. Loading a provider changes process-wide state, the unload switch and the
// scheduler, so the fixture resets the switch after each test.
const Registration* registrationOf(const char* provider) {
  for (const Registration* r = cimple_module(); r; r = r->next)
    if (std::string(r->provider_name) == provider) return r;
  return nullptr;
}

// Fills the first four of the procedure's eight argument slots and passes null for the rest. What
// a slot means depends on the operation: for creation a0 is the address that receives the
// provider, for later operations it is the provider itself.
int call(const Registration* r, int operation, void* a0 = nullptr, void* a1 = nullptr,
         void* a2 = nullptr, void* a3 = nullptr) {
  return r->proc(r, operation, a0, a1, a2, a3, nullptr, nullptr, nullptr, nullptr);
}

// A provider made and loaded through its procedure, unloaded and destroyed
// the same way.
class Loaded {
 public:
  // The checks are EXPECT because ASSERT returns from the function, which a constructor does not
  // permit. m_provider starts null, so the non-null check after creation proves that the procedure
  // wrote to it.
  explicit Loaded(const char* provider) : m_reg(registrationOf(provider)) {
    EXPECT_NE(m_reg, nullptr) << provider;
    EXPECT_EQ(call(m_reg, OPERATION_CREATE_PROVIDER, &m_provider), 0);
    EXPECT_NE(m_provider, nullptr);
    EXPECT_EQ(call(m_reg, OPERATION_LOAD, m_provider), 0);
  }
  // Mirrors the constructor in reverse. Objects declared after a Loaded, such as method records,
  // are destroyed first, so they are gone before the provider is unloaded.
  ~Loaded() {
    EXPECT_EQ(call(m_reg, OPERATION_UNLOAD, m_provider), 0);
    EXPECT_EQ(call(m_reg, OPERATION_DESTROY_PROVIDER, m_provider), 0);
  }
  const Registration* reg() const { return m_reg; }
  void* provider() const { return m_provider; }
  // The order turns round here: the target instance travels in the second slot and the method
  // record in the third. A null target stands for a call that names no instance.
  int invoke(Instance* record, Instance* target = nullptr) const {
    return call(m_reg, OPERATION_INVOKE_METHOD, m_provider, target, record);
  }

 private:
  // Borrowed from the module's own list, so it is not freed here.
  const Registration* m_reg;
  void* m_provider = nullptr;
};

// The order matters: the registration list test pairs each index with a procedure, starting with
// the job provider at 0. The list itself reads the other way round.
const char* const kProviders[] = {"ZARN_ScheduledJob_Provider", "ZARN_SchedulerService_Provider",
                                  "ZARN_Authentication_Provider"};

// Restores the unload switch that provider loads turn off.
class Dispatch : public ::testing::Test {
 protected:
  // Runs also when an ASSERT ends a test early, so the next test does not inherit a switch that is
  // turned off.
  void TearDown() override { cimom::allow_unload(true); }
};

// Comparing whole vectors checks order and count together, so a missing, extra or moved record
// fails.
TEST_F(Dispatch, RegistrationListReadsNewestFirst) {
  std::vector<std::string> providers, classes;
  const char* module_name = nullptr;
  for (const Registration* r = cimple_module(); r; r = r->next) {
    providers.push_back(r->provider_name);
    classes.push_back(r->meta_class->name);
    EXPECT_STREQ(r->module_name, "ZARN_Internal_Module");
    if (!module_name) module_name = r->module_name;
    // Compares the addresses, where the check above compares the text. Two equal copies of the
    // name would pass that one and fail here.
    EXPECT_EQ(r->module_name, module_name) << "one module name text for all records";
  }
  EXPECT_EQ(providers, (std::vector<std::string>{"ZARN_Authentication_Provider",
                                                 "ZARN_SchedulerService_Provider",
                                                 "ZARN_ScheduledJob_Provider"}));
  EXPECT_EQ(classes, (std::vector<std::string>{"ZARN_Authentication", "ZARN_SchedulerService",
                                               "ZARN_ScheduledJob"}));
  EXPECT_EQ(registrationOf(kProviders[0])->proc, &ZARN_ScheduledJob_Provider_proc);
  EXPECT_EQ(registrationOf(kProviders[1])->proc, &ZARN_SchedulerService_Provider_proc);
  EXPECT_EQ(registrationOf(kProviders[2])->proc, &ZARN_Authentication_Provider_proc);
}

TEST_F(Dispatch, ClassAndRepository) {
  for (const char* name : kProviders) {
    SCOPED_TRACE(name);
    const Registration* r = registrationOf(name);
    // Both questions are put without creating a provider. The answer comes back through the
    // address in the first slot, and the null start value shows whether it was written.
    const Meta_Class* mc = nullptr;
    EXPECT_EQ(call(r, OPERATION_GET_META_CLASS, &mc), 0);
    EXPECT_EQ(mc, r->meta_class);
    const Meta_Repository* repo = nullptr;
    EXPECT_EQ(call(r, OPERATION_GET_REPOSITORY, &repo), 0);
    // ASSERT, because the next check reads through the pointer.
    ASSERT_EQ(repo, &meta::repository);
    // The expected size of the class table, which has to follow when a class is added to or
    // removed from the repository.
    EXPECT_EQ(repo->num_meta_classes, 15u);
  }
}

// GetInstance is left to the enumeration, except for scheduled jobs, which
// are looked up by their InstanceID (a model without one names no job).
TEST_F(Dispatch, InstanceOperationsAreNotSupported) {
  for (const char* name : kProviders) {
    SCOPED_TRACE(name);
    Loaded p(name);
    Instance* model = create(p.reg()->meta_class, false);
    Instance* out = nullptr;
    // The two outcomes have different codes: 151 when the job provider looks and finds nothing, 61
    // when the provider leaves the lookup to enumeration. In both cases no instance may be handed
    // out.
    const int getInstance = std::string(name) == "ZARN_ScheduledJob_Provider" ? 151 : 61;
    EXPECT_EQ(call(p.reg(), OPERATION_GET_INSTANCE, p.provider(), model, &out), getInstance);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(call(p.reg(), OPERATION_CREATE_INSTANCE, p.provider(), model), 81);
    EXPECT_EQ(call(p.reg(), OPERATION_DELETE_INSTANCE, p.provider(), model), 91);
    EXPECT_EQ(call(p.reg(), OPERATION_MODIFY_INSTANCE, p.provider(), model, model), 101);
    // The model stays the test's property through all the calls above, so it is freed once, here.
    destroy(model);
  }
}

TEST_F(Dispatch, UnservedOperationCodes) {
  for (const char* name : kProviders) {
    SCOPED_TRACE(name);
    Loaded p(name);
    // -1 is the answer for a code that the procedure does not handle, negative codes included.
    for (int op : {14, 99, -2}) EXPECT_EQ(call(p.reg(), op, p.provider()), -1) << op;
    // Enabling and disabling indications is the job provider's alone.
    const int indications = std::string(name) == "ZARN_ScheduledJob_Provider" ? 0 : -1;
    EXPECT_EQ(call(p.reg(), OPERATION_ENABLE_INDICATIONS, p.provider(), nullptr), indications);
    EXPECT_EQ(call(p.reg(), OPERATION_DISABLE_INDICATIONS, p.provider()), indications);
  }
}

TEST_F(Dispatch, DestroyingNoProviderDoesNothing) {
  // Goes through the bare registration, since Loaded would first create a provider. The null
  // pointer must be accepted with status 0.
  for (const char* name : kProviders) EXPECT_EQ(call(registrationOf(name), 2, nullptr), 0);
}

// Whichever provider a broker loads first brings up the scheduler, whose
// thread then needs the module to stay.
TEST_F(Dispatch, EveryProviderForbidsUnloadingAndBringsUpTheScheduler) {
  for (const char* name : kProviders) {
    SCOPED_TRACE(name);
    // Each round starts with unloading allowed and no scheduler. Without this reset the second and
    // third providers would pass on what the first one left behind.
    cimom::allow_unload(true);
    cimple::SchedulerImpl::destroyDefaultScheduler();
    ASSERT_EQ(0u, cimple::SchedulerImpl::threadValid.get());
    { Loaded p(name); }
    // Checked after the inner scope has unloaded and destroyed the provider, so both effects must
    // outlive it.
    EXPECT_FALSE(cimom::unload_allowed());
    EXPECT_EQ(1u, cimple::SchedulerImpl::threadValid.get());
  }
}

// What an enumeration hands the receiver: the instances, then the closing
// call's status.
struct Received {
  std::vector<Instance*> instances;
  int closing_calls = 0;
  // A value no test expects, so a closing call that never comes cannot be mistaken for status 0.
  int closing_status = -100;
  ~Received() {
    for (Instance* i : instances) destroy(i);
  }
  // Called once per instance and then with a null instance to close. Received keeps the instances
  // it is given and destroys them in its destructor. The data pointer is the Received passed in
  // the slot after the function.
  static bool receive(Instance* instance, Enum_Instances_Status status, void* data) {
    Received* self = static_cast<Received*>(data);
    if (instance) {
      EXPECT_EQ(self->closing_calls, 0) << "instance after the closing call";
      self->instances.push_back(instance);
    } else {
      ++self->closing_calls;
      self->closing_status = status;
    }
    return true;
  }
};

// With no instances, the receiver gets a single call with a null instance: closing_calls goes from
// 0 to 1 and closing_status from -100 to 0.
TEST_F(Dispatch, EnumerationEndsWithOneClosingCall) {
  for (const char* name : {"ZARN_ScheduledJob_Provider", "ZARN_Authentication_Provider"}) {
    SCOPED_TRACE(name);
    Loaded p(name);
    Received got;
    EXPECT_EQ(call(p.reg(), OPERATION_ENUM_INSTANCES, p.provider(), nullptr,
                   reinterpret_cast<void*>(&Received::receive), &got),
              0);
    EXPECT_EQ(got.closing_calls, 1);
    EXPECT_EQ(got.closing_status, 0);
  }
}

TEST_F(Dispatch, SchedulerServiceEnumeratesItsOneInstance) {
  Loaded p("ZARN_SchedulerService_Provider");
  // The second round shows that the first did not use the instance up.
  for (int round = 0; round < 2; ++round) {
    Received got;
    EXPECT_EQ(call(p.reg(), OPERATION_ENUM_INSTANCES, p.provider(), nullptr,
                   reinterpret_cast<void*>(&Received::receive), &got),
              0);
    // ASSERT guards the index into the vector, and the class check further down guards the cast.
    ASSERT_EQ(got.instances.size(), 1u);
    EXPECT_EQ(got.closing_calls, 1);
    EXPECT_EQ(got.closing_status, 0);
    ASSERT_EQ(got.instances[0]->meta_class, &ZARN_SchedulerService::static_meta_class);
    auto* s = static_cast<ZARN_SchedulerService*>(got.instances[0]);
    EXPECT_EQ(s->SystemCreationClassName.value, "ZARN_SchedulerService");
    EXPECT_EQ(s->SystemName.value, "ZARN");
    EXPECT_EQ(s->CreationClassName.value, "ZARN_SchedulerService");
    EXPECT_EQ(s->Name.value, "Scheduler Service");
    EXPECT_FALSE(s->Name.is_null());
    EXPECT_EQ(s->EnabledState.value, 5);
    EXPECT_EQ(s->RequestedState.value, 12);
    EXPECT_EQ(s->EnabledDefault.value, 2);
    EXPECT_FALSE(s->Started.is_null());
    EXPECT_TRUE(s->Caption.is_null());
  }
}

// A method record whose description carries another name, the way a client
// may spell the method: same layout, only the name differs.
template <class RECORD>
class Renamed {
 public:
  // Works on a copy of the class description, so the shared static one keeps its name for other
  // records and tests.
  explicit Renamed(const char* name) : m_class(RECORD::static_meta_class) {
    m_class.name = name;
    m_record = RECORD::create(false);
    m_record->meta_class = &m_class;
  }
  // Puts the static description back before destroying, so that the record is released under the
  // class it was created with. The record points into this object, so it must not be used after
  // the Renamed is gone.
  ~Renamed() {
    m_record->meta_class = &RECORD::static_meta_class;
    RECORD::destroy(m_record);
  }
  RECORD* operator->() const { return m_record; }
  RECORD* get() const { return m_record; }

 private:
  Meta_Class m_class;
  RECORD* m_record;
};

TEST_F(Dispatch, CreateMatchesInAnyLetterCase) {
  Loaded p("ZARN_ScheduledJob_Provider");
  for (const char* name : {"Create", "create", "CREATE", "cReAtE"}) {
    SCOPED_TRACE(name);
    // Without an object path the request is refused whatever else it holds.
    Renamed<ZARN_ScheduledJob_Create_method> m(name);
    m->MethodName.set("StartService");
    m->InstanceID.set("sent by the client");
    // A refusal is not an error of the call: the status is 0 and the 1 in return_value carries the
    // refusal. The client's InstanceID stays as sent.
    EXPECT_EQ(p.invoke(m.get()), 0);
    ASSERT_FALSE(m->return_value.is_null());
    EXPECT_EQ(m->return_value.value, 1u);
    EXPECT_EQ(m->InstanceID.value, "sent by the client");
  }
}

TEST_F(Dispatch, UnservedMethodNamesLeaveTheRecordAlone) {
  struct Row {
    const char* provider;
    const char* name;
  };
  // "Createx" is one letter too long and "Creat" one too short, so matching by prefix would be
  // caught. Other rows use names that a different provider serves.
  const Row rows[] = {
      {"ZARN_ScheduledJob_Provider", "Createx"},
      {"ZARN_ScheduledJob_Provider", "Creat"},
      {"ZARN_ScheduledJob_Provider", ""},
      {"ZARN_ScheduledJob_Provider", "StartService"},
      {"ZARN_SchedulerService_Provider", "KillJob"},
      {"ZARN_SchedulerService_Provider", "Create"},
      {"ZARN_Authentication_Provider", "KillJob"},
      {"ZARN_Authentication_Provider", "CreateSessionTokens"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.provider) + " " + row.name);
    Loaded p(row.provider);
    // The same record type serves all rows, because routing is expected to go by name. Its fields
    // start null, so a null afterwards shows that nothing was written.
    Renamed<ZARN_ScheduledJob_Create_method> m(row.name);
    EXPECT_EQ(p.invoke(m.get()), -1);
    EXPECT_TRUE(m->return_value.is_null());
    EXPECT_TRUE(m->InstanceID.is_null());
    EXPECT_TRUE(m->ObjectPath.is_null());
  }
}

TEST_F(Dispatch, UnsupportedMethodsLeaveReturnValueUnset) {
  // Job control reaches the provider in any letter case; on a job that does
  // not exist it answers "no such instance" and no return value.
  Loaded job("ZARN_ScheduledJob_Provider");
  // The target carries only the key, which is what identifies the job. It belongs to the test and
  // is destroyed after both calls.
  ZARN_ScheduledJob* target = ZARN_ScheduledJob::create(false);
  target->InstanceID.set("ZARN_ScheduledJob:1");
  {
    Renamed<CIM_Job_KillJob_method> m("killjob");
    m->DeleteOnKill.set(true);
    EXPECT_EQ(job.invoke(m.get(), target), cimple::NOT_FOUND);
    EXPECT_TRUE(m->return_value.is_null());
  }
  {
    Renamed<CIM_ConcreteJob_RequestStateChange_method> m("RequestStateChange");
    m->RequestedState.set(3);
    EXPECT_EQ(job.invoke(m.get(), target), cimple::NOT_FOUND);
    EXPECT_TRUE(m->return_value.is_null());
  }
  ZARN_ScheduledJob::destroy(target);

  Loaded service("ZARN_SchedulerService_Provider");
  Renamed<CIM_EnabledLogicalElement_RequestStateChange_method> m("REQUESTSTATECHANGE");
  // Here the method is recognised but not carried out: 131, as opposed to the -1 of an unknown
  // name.
  EXPECT_EQ(service.invoke(m.get()), 131);
  EXPECT_TRUE(m->return_value.is_null());
  EXPECT_TRUE(m->Job.is_null());
}

// Methods that are served answer status 0 and report through return_value.
TEST_F(Dispatch, ServedMethodsAnswerThroughReturnValue) {
  {
    Loaded job("ZARN_ScheduledJob_Provider");
    ZARN_ScheduledJob* target = ZARN_ScheduledJob::create(false);
    target->InstanceID.set("ZARN_ScheduledJob:999");
    Renamed<ZARN_ScheduledJob_Delete_method> m("delete");
    // Unlike KillJob, Delete on a job that was not scheduled here gives status 0, with the outcome
    // in return_value.
    EXPECT_EQ(job.invoke(m.get(), target), 0);
    EXPECT_FALSE(m->return_value.is_null());
    ZARN_ScheduledJob::destroy(target);
  }
  {
    Loaded service("ZARN_SchedulerService_Provider");
    // One record type covers both methods, since only the name in the description selects between
    // them.
    for (const char* name : {"StartService", "stopservice"}) {
      Renamed<CIM_Service_StartService_method> m(name);
      EXPECT_EQ(service.invoke(m.get()), 0) << name;
      EXPECT_FALSE(m->return_value.is_null()) << name;
    }
  }
  {
    // Outside a broker request there is no calling user: no session.
    Loaded auth("ZARN_Authentication_Provider");
    Renamed<ZARN_Authentication_CreateSessionToken_method> create("createSessionToken");
    // Filled in beforehand so that the check after the call shows the provider replacing the
    // client's text.
    create->Token.set("sent by the client");
    EXPECT_EQ(auth.invoke(create.get()), 0);
    EXPECT_EQ(create->return_value.value, 1u);
    EXPECT_FALSE(create->Token.is_null());
    EXPECT_EQ(create->Token.value, "");

    Renamed<ZARN_Authentication_DeleteSessionToken_method> remove("DELETESESSIONTOKEN");
    remove->Token.set("../x");
    EXPECT_EQ(auth.invoke(remove.get()), 0);
    EXPECT_EQ(remove->return_value.value, 1u);
  }
}

}  // namespace
}  // namespace cimple
