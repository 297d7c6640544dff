// A broker made of CMPI function tables, just enough for the adapter: it
// makes strings, datetimes, arrays, object paths, instances and argument
// lists, collects results, and keeps every object it made until it goes
// away (a request's memory, as real brokers keep it). Stored values are deep
// copies; CMPI_chars values are stored as strings, as brokers do.
#ifndef CIMPLE_TEST_STUB_BROKER_H
#define CIMPLE_TEST_STUB_BROKER_H

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zcmpi/cmpi.h"

namespace stub {

class Broker;

struct Object {
  virtual ~Object() = default;
  Broker* owner = nullptr;
};

struct Named_Data {
  std::string name;
  CMPIData data;
};

struct String : Object {
  CMPIString head;
  std::string text;
};

struct DateTime : Object {
  CMPIDateTime head;
  std::string text;
};

struct Array : Object {
  CMPIArray head;
  CMPIType element_type = CMPI_null;
  std::vector<CMPIData> items;
};

struct Path : Object {
  CMPIObjectPath head;
  std::string name_space;
  std::string class_name;
  std::vector<Named_Data> keys;
  const CMPIData* key(const std::string& name) const;
};

struct Instance : Object {
  CMPIInstance head;
  Path* path = nullptr;
  std::vector<Named_Data> properties;
  bool filtered = false;
  std::vector<std::string> filter;
  const CMPIData* property(const std::string& name) const;
};

struct Args : Object {
  CMPIArgs head;
  std::vector<Named_Data> args;
  const CMPIData* arg(const std::string& name) const;
};

struct Result : Object {
  CMPIResult head;
  std::vector<Instance*> instances;
  std::vector<Path*> paths;
  std::vector<CMPIData> data;
  int done = 0;
};

struct Context : Object {
  CMPIContext head;
  std::vector<Named_Data> entries;
};

class Broker {
 public:
  Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  const CMPIBroker* cmpi() const { return &m_broker; }

  // The factories of the broker table return null once this many more
  // objects were made through them (-1: never). Set it only while no
  // request runs.
  int fail_after = -1;
  // Objects made so far through the broker table.
  int made = 0;
  bool may_make();

  String* new_string(const char* text);
  DateTime* new_datetime(const char* text);
  Array* new_array(CMPIType element_type);
  Path* new_path(const char* ns, const char* class_name);
  Instance* new_instance(const Path* path);
  Args* new_args();
  Result* new_result();
  Context* new_context();

  // A deep copy of a value, owned by this broker; a null value pointer makes
  // a null of the type.
  CMPIData copy(const CMPIValue* value, CMPIType type);

  // Values for building requests in tests.
  CMPIData string_data(const char* text);
  CMPIData chars_data(const char* text);
  CMPIData datetime_data(const char* text);
  CMPIData null_data(CMPIType type);
  template <class T>
  static CMPIData number_data(CMPIType type, T value);

  // The characters of a string value, "(null)" for a null one.
  static std::string text_of(const CMPIData& data);

 private:
  template <class T>
  T* adopt(std::unique_ptr<T> object);

  CMPIBroker m_broker;
  CMPIBrokerFT m_bft;
  CMPIBrokerEncFT m_eft;
  CMPIBrokerExtFT m_xft;
  CMPIBrokerMemFT m_mft;
  std::mutex m_mutex;  // requests may run on several threads at once
  std::vector<std::unique_ptr<Object>> m_objects;
};

template <class T>
CMPIData Broker::number_data(CMPIType type, T value) {
  CMPIData d;
  d.type = type;
  d.state = CMPI_goodValue;
  d.value.uint64 = 0;
  switch (type) {
    case CMPI_boolean: d.value.boolean = static_cast<CMPIBoolean>(value); break;
    case CMPI_uint8: d.value.uint8 = static_cast<CMPIUint8>(value); break;
    case CMPI_sint8: d.value.sint8 = static_cast<CMPISint8>(value); break;
    case CMPI_uint16: d.value.uint16 = static_cast<CMPIUint16>(value); break;
    case CMPI_sint16: d.value.sint16 = static_cast<CMPISint16>(value); break;
    case CMPI_uint32: d.value.uint32 = static_cast<CMPIUint32>(value); break;
    case CMPI_sint32: d.value.sint32 = static_cast<CMPISint32>(value); break;
    case CMPI_uint64: d.value.uint64 = static_cast<CMPIUint64>(value); break;
    case CMPI_sint64: d.value.sint64 = static_cast<CMPISint64>(value); break;
    default: break;
  }
  return d;
}

}  // namespace stub

#endif  // CIMPLE_TEST_STUB_BROKER_H
