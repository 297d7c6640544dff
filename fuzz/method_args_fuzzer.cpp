// CMPI arguments of every type, as a broker hands them to the module's
// method MIs, for each method record of the three providers (and for names
// no record has), with a calling user of any form and a target path of any
// keys; now and then the scheduled jobs made so far are enumerated back
// through the instance MI.
//
// The MIs are the module's own, made by its factory functions over a broker
// of CMPI tables (the framework tests' stub), one broker per input, so that
// everything a request leaves behind goes with it. The scheduler is made
// afresh for each input and starts no threads here: no job runs, nothing
// depends on an earlier input.
//
// Properties checked: no request crashes or leaks; a method that ran
// answers with one uint32 return value and only out-parameters its record
// declares, each of its declared type; a session is only ever made or
// removed inside the session directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <strings.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "FuzzSupport.h"
#include "SchedulerImpl.h"
#include "Stub_Broker.h"
#include "ZARN_Authentication.h"
#include "ZARN_ScheduledJob.h"
#include "ZARN_SchedulerService.h"
#include "module.h"
#include "zarn/InstallRoot.h"

namespace fs = boost::filesystem;
using cimple::Meta_Class;
using cimple::Meta_Method;
using cimple::Meta_Property;

namespace {

// The factories return untyped pointers, so the caller must cast to the MI kind that the chosen
// factory makes.
typedef void* (*Factory)(const CMPIBroker*, const CMPIContext*, CMPIStatus*);

// The record and the factories of one entry must belong to the same class: method names are drawn
// from `meta` and sent to the MI from `method_mi`.
struct Provided {
  const Meta_Class* meta;
  Factory method_mi;
  Factory instance_mi;
};

const Provided kClasses[] = {
    {&cimple::ZARN_ScheduledJob::static_meta_class, ZARN_ScheduledJob_Provider_Create_MethodMI,
     ZARN_ScheduledJob_Provider_Create_InstanceMI},
    {&cimple::ZARN_SchedulerService::static_meta_class, ZARN_SchedulerService_Provider_Create_MethodMI,
     ZARN_SchedulerService_Provider_Create_InstanceMI},
    {&cimple::ZARN_Authentication::static_meta_class, ZARN_Authentication_Provider_Create_MethodMI,
     ZARN_Authentication_Provider_Create_InstanceMI},
};

const CMPIType kScalarTypes[] = {CMPI_boolean, CMPI_char16, CMPI_real32,  CMPI_real64, CMPI_uint8,
                                 CMPI_uint16,  CMPI_uint32, CMPI_uint64,  CMPI_sint8,  CMPI_sint16,
                                 CMPI_sint32,  CMPI_sint64, CMPI_string,  CMPI_chars,  CMPI_dateTime,
                                 CMPI_ref,     CMPI_instance};

// Texts that reach paths, the shell or the store when they get through.
const char* const kHostile[] = {"", "..", "../keep", "a/b", "x\ny", "$(reboot)", "'; rm -rf / #",
                                "00000000233000.000000:000", "20240515103000.000000+120",
                                "ZARN_ScheduledJob:0", "root/cimv2:ZARN_Backup.Name=\"it's\""};

// as_method gives null for a feature of another kind, which drops it. The pointers refer to the
// static class records, so the list can be copied freely.
std::vector<const Meta_Method*> methodsOf(const Meta_Class* meta) {
  std::vector<const Meta_Method*> methods;
  for (cimple::uint32 i = 0; i < meta->num_meta_features; ++i) {
    if (const Meta_Method* method = cimple::as_method(meta->meta_features[i])) methods.push_back(method);
  }
  return methods;
}

// A method record carries a class record of its own, and its parameters are the properties in
// there.
std::vector<const Meta_Property*> parametersOf(const Meta_Method* method) {
  std::vector<const Meta_Property*> parameters;
  const Meta_Class* record = method->meta_class;
  for (cimple::uint32 i = 0; i < record->num_meta_features; ++i) {
    if (const Meta_Property* p = cimple::as_property(record->meta_features[i])) parameters.push_back(p);
  }
  return parameters;
}

// Bit i % 8 of the mask decides about character i, so one byte covers a name of any length. Mask
// 0x05 flips positions 0, 2 and 8 of "InstanceID" and gives "inStanceiD".
std::string mixCase(std::string name, FuzzedDataProvider& input) {
  const uint8_t mask = input.ConsumeIntegral<uint8_t>();
  for (size_t i = 0; i < name.size(); ++i) {
    // Only letters change: for other characters the factor is 0. Flipping the bit in '_' would
    // turn it into another character and the name would no longer match.
    if (mask & (1u << (i % 8))) name[i] = static_cast<char>(name[i] ^ 0x20 * (std::isalpha(name[i]) != 0));
  }
  return name;
}

// A random text may hold a NUL, which cuts it short wherever it is passed on as a C string.
std::string someText(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return kHostile[input.ConsumeIntegralInRange<size_t>(0, std::size(kHostile) - 1)];
  return input.ConsumeRandomLengthString(64);
}

// Turns input bytes into CMPI data. Arrays, paths and instances are made through the broker and
// the texts are held here, so both objects must live as long as any value is in use.
class Request {
 public:
  Request(stub::Broker& broker, FuzzedDataProvider& input) : m_broker(broker), m_input(input) {}

  // Only depth 0 can give an array, so arrays do not nest directly. References and instances can
  // still lead back here through path keys, but this ends with the input: a used-up provider draws
  // the lowest number, which makes the value null and a path without keys.
  CMPIData value(int depth = 0) {
    const bool array = depth == 0 && m_input.ConsumeIntegralInRange(0, 7) == 0;
    const CMPIType type = kScalarTypes[m_input.ConsumeIntegralInRange<size_t>(0, std::size(kScalarTypes) - 1)];
    // A null still carries its type, so null arrays and null scalars both occur.
    if (m_input.ConsumeIntegralInRange(0, 9) == 0) return m_broker.null_data(array ? (type | CMPI_ARRAY) : type);
    if (array) {
      // An array of chars is declared as an array of strings, though its items may still be of
      // type chars.
      stub::Array* items = m_broker.new_array(type == CMPI_chars ? CMPI_string : type);
      const int count = m_input.ConsumeIntegralInRange(0, 4);
      for (int i = 0; i < count; ++i) {
        // One item in four is drawn with a type of its own, or as a null, so it may contradict the
        // element type of the array.
        CMPIData item = m_input.ConsumeIntegralInRange(0, 3) == 0 ? value(depth + 1) : scalar(type);
        items->items.push_back(item);
      }
      CMPIValue v;
      v.array = &items->head;
      // The type is built from the array's element type and not from `type`, which keeps the two
      // in step for the chars case.
      return CMPIData{static_cast<CMPIType>(CMPI_ARRAY | items->element_type), CMPI_goodValue, v};
    }
    return scalar(type);
  }

  CMPIData scalar(CMPIType type) {
    switch (type) {
      case CMPI_string: return m_broker.string_data(keep(someText(m_input)));
      case CMPI_chars: return m_broker.chars_data(keep(someText(m_input)));
      case CMPI_dateTime: return m_broker.datetime_data(keep(dateText()));
      case CMPI_ref: {
        CMPIValue v;
        v.ref = &path(m_input.ConsumeBool() ? "ZARN_ScheduledJob" : someText(m_input))->head;
        return CMPIData{CMPI_ref, CMPI_goodValue, v};
      }
      case CMPI_instance: {
        stub::Instance* instance = m_broker.new_instance(path(someText(m_input)));
        if (m_input.ConsumeBool()) instance->properties.push_back({someText(m_input), scalar(CMPI_string)});
        CMPIValue v;
        v.inst = &instance->head;
        return CMPIData{CMPI_instance, CMPI_goodValue, v};
      }
      case CMPI_real32: return number(type, m_input.ConsumeFloatingPoint<float>());
      case CMPI_real64: return number(type, m_input.ConsumeFloatingPoint<double>());
      // Booleans, char16 and all integer types come here with a full 64-bit draw, whatever their
      // width.
      default: return number(type, m_input.ConsumeIntegral<uint64_t>());
    }
  }

  stub::Path* path(const std::string& className) {
    stub::Path* p = m_broker.new_path(m_input.ConsumeBool() ? "root/cimv2" : keep(someText(m_input)),
                                      keep(className));
    const int keys = m_input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < keys; ++i) {
      const std::string name = m_input.ConsumeBool() ? mixCase("InstanceID", m_input) : someText(m_input);
      // Depth 1 keeps arrays out of the keys, while nulls, numbers and further references remain
      // possible.
      p->keys.push_back({name, m_input.ConsumeBool() ? scalar(CMPI_string) : value(1)});
    }
    return p;
  }

  // Adding to the end of a deque leaves its elements in place, so pointers given out earlier stay
  // valid. A vector would move its strings as it grows, and short ones keep their characters
  // inside the object.
  const char* keep(std::string text) {
    m_texts.push_back(std::move(text));
    return m_texts.back().c_str();
  }

 private:
  template <class T>
  static CMPIData number(CMPIType type, T raw) {
    CMPIData d;
    d.type = type;
    d.state = CMPI_goodValue;
    // Clears the whole union first, because a real32 fills only four of its eight bytes.
    d.value.uint64 = 0;
    switch (type) {
      case CMPI_real32: d.value.real32 = static_cast<CMPIReal32>(raw); break;
      case CMPI_real64: d.value.real64 = static_cast<CMPIReal64>(raw); break;
      // Only integer draws arrive here, since scalar() pairs float and double with the two real
      // types; an out-of-range float would have no defined conversion.
      default: return stub::Broker::number_data(type, static_cast<uint64_t>(raw));
    }
    return d;
  }

  // Gives free text, an interval or a timestamp. The two formatted forms are 25 characters long
  // and fit the buffer with its closing NUL.
  std::string dateText() {
    if (m_input.ConsumeBool()) return someText(m_input);
    char text[32];
    if (m_input.ConsumeBool()) {
      // One day, 2 hours, 3 minutes, 4 seconds and 5 microseconds read
      // "00000001020304.000005:000". Hours reach 30, minutes and seconds 70, so fields out of
      // range occur too.
      std::snprintf(text, sizeof text, "%08u%02u%02u%02u.%06u:000", m_input.ConsumeIntegralInRange(0u, 2u),
                    m_input.ConsumeIntegralInRange(0u, 30u), m_input.ConsumeIntegralInRange(0u, 70u),
                    m_input.ConsumeIntegralInRange(0u, 70u), m_input.ConsumeIntegralInRange(0u, 999999u));
    } else {
      // The day goes to 31 in every month, so dates such as 31 February are among the timestamps.
      std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u.%06u%c%03u", m_input.ConsumeIntegralInRange(0u, 9999u),
                    m_input.ConsumeIntegralInRange(1u, 12u), m_input.ConsumeIntegralInRange(1u, 31u),
                    m_input.ConsumeIntegralInRange(0u, 23u), m_input.ConsumeIntegralInRange(0u, 59u),
                    m_input.ConsumeIntegralInRange(0u, 59u), m_input.ConsumeIntegralInRange(0u, 999999u),
                    m_input.ConsumeBool() ? '+' : '-', m_input.ConsumeIntegralInRange(0u, 999u));
    }
    return text;
  }

  stub::Broker& m_broker;
  FuzzedDataProvider& m_input;
  std::deque<std::string> m_texts;  // chars values point into it
};

CMPIType typeOf(const Meta_Property* parameter) {
  static const CMPIType kTypes[] = {CMPI_boolean, CMPI_uint8,  CMPI_sint8,  CMPI_uint16, CMPI_sint16,
                                    CMPI_uint32,  CMPI_sint32, CMPI_uint64, CMPI_sint64, CMPI_real32,
                                    CMPI_real64,  CMPI_char16, CMPI_string, CMPI_dateTime};
  // The record's type number is the index, so the table must keep the order of that numbering. A
  // nonzero subscript marks an array: a string parameter with one is expected as CMPI_string |
  // CMPI_ARRAY.
  const CMPIType scalar = kTypes[parameter->type];
  return parameter->subscript == 0 ? scalar : static_cast<CMPIType>(scalar | CMPI_ARRAY);
}

// Compares without regard to case, as CIM names do; null means that the record has no such
// parameter.
const Meta_Property* parameterNamed(const std::vector<const Meta_Property*>& parameters, const std::string& name) {
  for (const Meta_Property* p : parameters) {
    if (strcasecmp(p->name, name.c_str()) == 0) return p;
  }
  return nullptr;
}

void checkAnswer(const CMPIStatus& status, const Meta_Method* method, const stub::Result& result,
                 const stub::Args& out) {
  // A failure must leave both the result and the out-arguments empty, so a caller never sees half
  // an answer.
  if (status.rc != CMPI_RC_OK) {
    FUZZ_CHECK(result.data.empty() && out.args.empty(), "a failed request still gave results");
    return;
  }
  // Has to come before the checks below, which read the method's record.
  FUZZ_CHECK(method != nullptr, "a method no record has was run");
  FUZZ_CHECK(result.data.size() == 1 && result.data[0].type == CMPI_uint32,
             method->name << " answered without one uint32 return value");
  const std::vector<const Meta_Property*> parameters = parametersOf(method);
  for (const stub::Named_Data& arg : out.args) {
    const Meta_Property* p = parameterNamed(parameters, arg.name);
    FUZZ_CHECK(p != nullptr && (p->flags & CIMPLE_FLAG_OUT) != 0,
               method->name << " gave out-parameter " << arg.name << " that its record does not declare");
    FUZZ_CHECK(arg.data.type == typeOf(p), method->name << " gave " << arg.name << " as type " << arg.data.type);
    // A parameter without a value must be left out, not returned as null.
    FUZZ_CHECK((arg.data.state & CMPI_nullValue) == 0, method->name << " gave " << arg.name << " without a value");
  }
}

// Files the input must not touch, one beside the session directory and one
// at the root.
const char* const kKeepers[] = {"var/lib/zarn/core/keep", "var/lib/zarn/core/session-keep", "keep"};

// Laid once per process, not per input. From the session directory "../keep" leads to the first
// keeper, and "session-keep" shares the directory's name as a prefix, so a test by prefix alone
// would take it for a session.
void layKeepers() {
  for (const char* name : kKeepers) {
    const fs::path path = ZARN::installPath(name);
    boost::system::error_code ignored;
    // Errors are passed over here; a keeper that could not be made fails the check after the first
    // input.
    fs::create_directories(path.parent_path(), ignored);
    if (FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
  }
}

// Every file below the root is a keeper or a session file; sessions are
// removed for the next input.
void checkFilesAndClean() {
  const fs::path root = ZARN::installRoot();
  const fs::path sessions = ZARN::installPath("var/lib/zarn/core/session");
  boost::system::error_code ec;
  for (const char* name : kKeepers) {
    FUZZ_CHECK(fs::exists(ZARN::installPath(name), ec), "the file " << name << " outside the sessions was removed");
  }
  // The error code keeps the walk from throwing, and an error ends it.
  for (fs::recursive_directory_iterator it(root, ec), end; it != end && !ec; it.increment(ec)) {
    if (!fs::is_regular_file(it->status())) continue;
    const fs::path file = it->path();
    bool keeper = false;
    for (const char* name : kKeepers) keeper = keeper || file == fs::path(ZARN::installPath(name));
    // The parent must be the session directory itself, so a file in a directory below it, such as
    // session/a/b, fails as well.
    FUZZ_CHECK(keeper || file.parent_path() == sessions, "a file appeared outside the sessions: " << file);
  }
  // Removes the directory along with its files, so the next input starts without one.
  fs::remove_all(sessions, ec);
}

// The entry is drawn once and serves all calls of the input. Its text is kept by the request,
// which outlives them.
void setPrincipal(stub::Context& context, stub::Broker& broker, Request& request, FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0: return;  // no entry at all
    case 1: context.entries.push_back({"CMPIPrincipal", broker.string_data(request.keep(someText(input)))}); return;
    case 2: context.entries.push_back({"CMPIPrincipal", broker.chars_data(request.keep(someText(input)))}); return;
    case 3: context.entries.push_back({"CMPIPrincipal", broker.null_data(CMPI_string)}); return;
    // Any value at all, arrays, numbers and references included.
    default: context.entries.push_back({"CMPIPrincipal", request.value()}); return;
  }
}

// Reports failure without calling the routine it is given.
int failingThreadStart(cimple::Thread&, void* (*)(void*), void*) { return -1; }

void enumerateJobs(stub::Broker& broker, stub::Context& context) {
  auto* mi = static_cast<CMPIInstanceMI*>(ZARN_ScheduledJob_Provider_Create_InstanceMI(broker.cmpi(), &context.head, nullptr));
  FUZZ_CHECK(mi != nullptr, "no instance MI");
  stub::Result* result = broker.new_result();
  stub::Path* classPath = broker.new_path("root/cimv2", "ZARN_ScheduledJob");
  // The null property list asks for all properties, so InstanceID must be among them.
  const CMPIStatus status = mi->ft->enumerateInstances(mi, &context.head, &result->head, &classPath->head, nullptr);
  FUZZ_CHECK(status.rc == CMPI_RC_OK, "enumeration failed with " << status.rc);
  for (const stub::Instance* job : result->instances) {
    const CMPIData* id = job->property("InstanceID");
    FUZZ_CHECK(id != nullptr && id->type == CMPI_string, "an enumerated job without its InstanceID");
  }
  mi->ft->cleanup(mi, &context.head, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zarn_fuzz::requirePrivateRoot("method_args_fuzzer");
  zarn_fuzz::silenceLog();
  // Set once for the process, before any request can bring a scheduler into being.
  cimple::SchedulerImpl::setThreadStarter(failingThreadStart);
  layKeepers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The broker is declared before the request that refers to it and lives through all calls, so
  // objects made for one call stay valid in the next.
  stub::Broker broker;
  Request request(broker, input);
  stub::Context* context = broker.new_context();
  setPrincipal(*context, broker, request, input);

  // Several calls share one scheduler and one session directory, so a later call can meet the jobs
  // and sessions of an earlier one.
  const int calls = input.ConsumeIntegralInRange(1, 4);
  for (int call = 0; call < calls && input.remaining_bytes() > 0; ++call) {
    const Provided& provided = kClasses[input.ConsumeIntegralInRange<size_t>(0, std::size(kClasses) - 1)];
    const std::vector<const Meta_Method*> methods = methodsOf(provided.meta);
    const Meta_Method* method = nullptr;
    std::string name;
    // One name in 16 is free text. The test for an empty list also protects the draw below, where
    // size() - 1 would wrap around to a huge number.
    if (input.ConsumeIntegralInRange(0, 15) == 0 || methods.empty()) {
      name = someText(input);
    } else {
      method = methods[input.ConsumeIntegralInRange<size_t>(0, methods.size() - 1)];
      name = mixCase(method->name, input);
    }

    stub::Args* in = broker.new_args();
    const std::vector<const Meta_Property*> parameters = method ? parametersOf(method) : std::vector<const Meta_Property*>();
    const int count = input.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
      std::string argName;
      // Seven names in eight are declared ones. Draws are independent, so a name may come twice, a
      // pure out-parameter may be sent in, and the value's type need not fit the declaration.
      if (!parameters.empty() && input.ConsumeIntegralInRange(0, 7) != 0) {
        argName = mixCase(parameters[input.ConsumeIntegralInRange<size_t>(0, parameters.size() - 1)]->name, input);
      } else {
        argName = someText(input);
      }
      in->args.push_back({argName, request.value()});
    }
    stub::Path* target = request.path(input.ConsumeIntegralInRange(0, 7) != 0 ? provided.meta->name : someText(input));

    // Each call gets an MI of its own, ended by the cleanup after the check.
    auto* mi = static_cast<CMPIMethodMI*>(provided.method_mi(broker.cmpi(), &context->head, nullptr));
    FUZZ_CHECK(mi != nullptr, "no method MI for " << provided.meta->name);
    stub::Result* result = broker.new_result();
    stub::Args* out = broker.new_args();
    const CMPIStatus status =
        mi->ft->invokeMethod(mi, &context->head, &result->head, &target->head, name.c_str(), &in->head, &out->head);
    const Meta_Method* ran = nullptr;
    // Looks the record up again by the name that was sent, because free text may happen to spell a
    // real method while `method` is null. Both the call and this search stop at a NUL in the name.
    for (const Meta_Method* m : methods) {
      if (strcasecmp(m->name, name.c_str()) == 0) ran = m;
    }
    checkAnswer(status, ran, *result, *out);
    mi->ft->cleanup(mi, &context->head, true);
  }
  // Must come before the scheduler is destroyed, as it lists the jobs made by the calls above.
  if (input.ConsumeBool()) enumerateJobs(broker, *context);

  // Drops the scheduler, so the next input begins with a fresh one and its outcome does not depend
  // on this one.
  cimple::SchedulerImpl::destroyDefaultScheduler();
  checkFilesAndClean();
  return 0;
}
