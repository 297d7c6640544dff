// The built libZARN_Internal_Module.so as a broker sees it: which symbols it
// exports, and that it loads with every symbol resolved.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#include "ElfFile.h"
#include "zcmpi/mi.h"

namespace {

const std::set<std::string> kEntryPoints = {
    "cimple_module",
    "ZARN_ScheduledJob_Provider_Create_InstanceMI",
    "ZARN_ScheduledJob_Provider_Create_MethodMI",
    "ZARN_ScheduledJob_Provider_Create_IndicationMI",
    "ZARN_SchedulerService_Provider_Create_InstanceMI",
    "ZARN_SchedulerService_Provider_Create_MethodMI",
    "ZARN_Authentication_Provider_Create_InstanceMI",
    "ZARN_Authentication_Provider_Create_MethodMI",
};

TEST(ModuleLibrary, ExportsOnlyTheEntryPoints) {
  zarn_test::ElfInfo elf = zarn_test::readElf(ZARN_MODULE_PATH);
  ASSERT_TRUE(elf.ok) << elf.error;
  EXPECT_EQ(elf.exported, kEntryPoints);
}

// The first fields of the framework's registration record, as a broker-side
// reader finds them; the module's list must be walkable from cimple_module().
struct RegistrationHead {
  const char* module_name;
  const char* provider_name;
  void* proc;
  void* meta_class;
  RegistrationHead* next;
};

TEST(ModuleLibrary, LoadsWithEverySymbolResolved) {
  void* module = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const std::string& name : kEntryPoints)
    EXPECT_NE(dlsym(module, name.c_str()), nullptr) << name;
  EXPECT_EQ(dlsym(module, "cimple_cmpi_adapter"), nullptr);

  typedef RegistrationHead* (*ModuleFn)();
  ModuleFn head = reinterpret_cast<ModuleFn>(dlsym(module, "cimple_module"));
  ASSERT_NE(head, nullptr);
  std::vector<std::string> providers;
  for (RegistrationHead* r = head(); r; r = r->next) {
    EXPECT_STREQ(r->module_name, "ZARN_Internal_Module");
    providers.push_back(r->provider_name);
  }
  EXPECT_EQ(providers, (std::vector<std::string>{"ZARN_Authentication_Provider",
                                                 "ZARN_SchedulerService_Provider",
                                                 "ZARN_ScheduledJob_Provider"}));
  dlclose(module);
}

// Both factories of a provider build their MIs in that provider's one state
// area (the MIs' handle), the instance factory an instance MI and the method
// factory a method MI; each provider has an area of its own.
TEST(ModuleLibrary, FactoriesOfAProviderShareItsStateArea) {
  void* module = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  typedef void* (*Factory)(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
  std::set<void*> areas;
  for (const char* provider : {"ZARN_ScheduledJob_Provider", "ZARN_SchedulerService_Provider",
                               "ZARN_Authentication_Provider"}) {
    SCOPED_TRACE(provider);
    std::string name = provider;
    Factory make_instance =
        reinterpret_cast<Factory>(dlsym(module, (name + "_Create_InstanceMI").c_str()));
    Factory make_method =
        reinterpret_cast<Factory>(dlsym(module, (name + "_Create_MethodMI").c_str()));
    ASSERT_TRUE(make_instance && make_method);
    auto* instance_mi = static_cast<CMPIInstanceMI*>(make_instance(nullptr, nullptr, nullptr));
    auto* method_mi = static_cast<CMPIMethodMI*>(make_method(nullptr, nullptr, nullptr));
    ASSERT_NE(instance_mi, nullptr);
    ASSERT_NE(method_mi, nullptr);
    EXPECT_NE(static_cast<void*>(instance_mi), static_cast<void*>(method_mi));
    EXPECT_EQ(instance_mi->hdl, method_mi->hdl);
    EXPECT_TRUE(areas.insert(instance_mi->hdl).second) << "area shared with another provider";
    EXPECT_STREQ(instance_mi->ft->miName, provider);
    EXPECT_STREQ(method_mi->ft->miName, provider);
    EXPECT_NE(instance_mi->ft->enumerateInstances, nullptr);
    EXPECT_NE(method_mi->ft->invokeMethod, nullptr);
    // Asking again hands out the same MI.
    EXPECT_EQ(make_instance(nullptr, nullptr, nullptr), static_cast<void*>(instance_mi));
  }
  dlclose(module);
}

}  // namespace
