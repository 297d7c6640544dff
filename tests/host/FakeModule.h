// Where the fake provider module of these tests lives, and a broker that has
// it registered for class Fake_Thing in root/cimv2.
#ifndef ZARN_TESTS_HOST_FAKEMODULE_H
#define ZARN_TESTS_HOST_FAKEMODULE_H

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "zarn/host/Broker.h"

namespace ZARN {
namespace Host {

inline const char* fakeProviderDir() { return ZARN_FAKE_PROVIDER_DIR; }

inline ProviderRegistration fakeRegistration(const std::string& provider = "Fake_Provider",
                                             const std::string& location = "ZarnFakeModule") {
  ProviderRegistration reg;
  reg.className = "Fake_Thing";
  reg.providerName = provider;
  reg.location = location;
  reg.nameSpaces = {"root/cimv2"};
  return reg;
}

inline CimObjectPath fakeClass() { return CimObjectPath("root/cimv2", "Fake_Thing"); }

inline CimObjectPath fakeThing(const std::string& id) {
  return fakeClass().addKey("Id", CimValue::string(id));
}

// Whether the library is mapped into the process at the moment.
inline bool isMapped(const std::string& location) {
  const std::string file = std::string(fakeProviderDir()) + "/lib" + location + ".so";
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Calls an int() hook the fake module exports.
inline int moduleHook(const std::string& location, const char* hook) {
  const std::string file = std::string(fakeProviderDir()) + "/lib" + location + ".so";
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return -100;
  auto fn = reinterpret_cast<int (*)()>(dlsym(handle, hook));
  const int value = fn != nullptr ? fn() : -200;
  dlclose(handle);
  return value;
}

class FakeModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(broker.registerProvider(fakeRegistration()).ok()); }

  Broker broker{{fakeProviderDir()}};
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_TESTS_HOST_FAKEMODULE_H
