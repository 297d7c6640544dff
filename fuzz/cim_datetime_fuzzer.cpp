// The CIM datetime text, as the framework's Datetime and the broker side's
// CimDateTime read it, and the values the framework builds from fields.
//
// Properties checked: both readers accept exactly the same texts and agree
// on the value; an accepted value is written back as text that reads as the
// same value, and its fields rebuild it; a value built from any fields (they
// carry and are clamped) is always written as text that reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "cimple/Datetime.h"
#include "zarn/host/CimDateTime.h"

using cimple::Datetime;
using ZARN::Host::CimDateTime;

namespace {

void checkWrittenForm(const Datetime& value, const std::string& origin) {
  const std::string text = value.ascii(false);
  FUZZ_CHECK(text.size() == 25, origin << " is written as " << text);
  Datetime again;
  FUZZ_CHECK(again.set(text.c_str()) && again == value, origin << " does not read back from " << text);
  CimDateTime host;
  FUZZ_CHECK(CimDateTime::parse(text, &host) && host.toString() == text,
             origin << " written as " << text << " is not the broker's form of it");
  const std::string readable = value.ascii(true);
  FUZZ_CHECK(readable.size() >= 19, origin << " has the readable form " << readable);

  if (value.is_interval()) {
    cimple::uint32 days, hours, minutes, seconds, usec;
    value.get_interval(days, hours, minutes, seconds, usec);
    Datetime rebuilt;
    rebuilt.set_interval(days, hours, minutes, seconds, usec);
    FUZZ_CHECK(rebuilt == value, origin << " is not rebuilt from its interval fields");
  } else {
    cimple::uint32 year, month, day, hours, minutes, seconds, usec;
    cimple::sint32 offset;
    value.get_timestamp(year, month, day, hours, minutes, seconds, usec, offset);
    Datetime rebuilt;
    rebuilt.set_timestamp(year, month, day, hours, minutes, seconds, usec, offset);
    FUZZ_CHECK(rebuilt == value, origin << " is not rebuilt from its timestamp fields");
  }
}

void readText(const std::string& text) {
  Datetime framework;
  const bool frameworkRead = framework.set(text.c_str());
  if (text.find('\0') != std::string::npos) {
    // The framework reads C text and sees only what stands before the NUL.
    if (frameworkRead) checkWrittenForm(framework, "text before a NUL");
    return;
  }
  CimDateTime broker;
  const bool brokerRead = CimDateTime::parse(text, &broker);
  FUZZ_CHECK(frameworkRead == brokerRead,
             "'" << text << "' is read by " << (frameworkRead ? "the framework only" : "the broker only"));
  if (!frameworkRead) {
    FUZZ_CHECK(framework == Datetime(), "a refused text left a value behind");
    return;
  }
  FUZZ_CHECK(framework.is_interval() == broker.isInterval() &&
                 static_cast<std::int64_t>(framework.usec()) == broker.microseconds() &&
                 framework.offset() == broker.utcOffsetMinutes(),
             "framework and broker read '" << text << "' as different values");
  checkWrittenForm(framework, "'" + text + "'");
}

void buildFromFields(FuzzedDataProvider& input) {
  Datetime value;
  std::ostringstream origin;
  if (input.ConsumeBool()) {
    const cimple::uint32 days = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 hours = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 minutes = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 seconds = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 usec = input.ConsumeIntegral<cimple::uint32>();
    value.set_interval(days, hours, minutes, seconds, usec);
    origin << "interval(" << days << "," << hours << "," << minutes << "," << seconds << "," << usec << ")";
  } else {
    const cimple::uint32 year = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 month = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 day = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 hours = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 minutes = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 seconds = input.ConsumeIntegral<cimple::uint32>();
    const cimple::uint32 usec = input.ConsumeIntegral<cimple::uint32>();
    const cimple::sint32 offset = input.ConsumeIntegral<cimple::sint32>();
    value.set_timestamp(year, month, day, hours, minutes, seconds, usec, offset);
    origin << "timestamp(" << year << "," << month << "," << day << "," << hours << "," << minutes << ","
           << seconds << "," << usec << "," << offset << ")";
  }
  const std::string text = value.ascii(false);
  Datetime again;
  FUZZ_CHECK(text.size() == 25 && again.set(text.c_str()), origin.str() << " is written as " << text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs of the datetime's own length are texts; others also give fields.
  if (size == 25) {
    readText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  FuzzedDataProvider input(data, size);
  readText(input.ConsumeBytesAsString(25));
  buildFromFields(input);
  return 0;
}
