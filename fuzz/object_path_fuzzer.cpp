// An object path as the method-invocation tool reads it from its command
// line (the scheduler passes a job's ObjectPath).
//
// Properties checked: the parser never fails on any text but with a
// message; a parsed path, printed, reads back as the same path, and
// printing that gives the same text again; every name it accepts is a CIM
// name.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "invoke_method/ObjectPath.h"

using ZARN::Invoke::ObjectPath;

namespace {

bool samePath(const ObjectPath& a, const ObjectPath& b) {
  if (a.host != b.host || a.nameSpace != b.nameSpace || a.className != b.className ||
      a.keys.size() != b.keys.size()) {
    return false;
  }
  for (size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].name != b.keys[i].name || a.keys[i].value != b.keys[i].value ||
        a.keys[i].type != b.keys[i].type) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ObjectPath path;
  std::string error;
  if (!ZARN::Invoke::parseObjectPath(text, path, error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a message");
    return 0;
  }
  FUZZ_CHECK(ZARN::Invoke::isCimName(path.className), "class name '" << path.className << "' accepted");
  for (const auto& key : path.keys) {
    FUZZ_CHECK(ZARN::Invoke::isCimName(key.name), "key name '" << key.name << "' accepted");
  }
  const std::string printed = ZARN::Invoke::formatObjectPath(path);
  ObjectPath again;
  FUZZ_CHECK(ZARN::Invoke::parseObjectPath(printed, again, error),
             "'" << text << "' printed as '" << printed << "' does not read back: " << error);
  FUZZ_CHECK(samePath(path, again), "'" << text << "' printed as '" << printed << "' reads as another path");
  FUZZ_CHECK(ZARN::Invoke::formatObjectPath(again) == printed, "printing '" << printed << "' again differs");
  return 0;
}
