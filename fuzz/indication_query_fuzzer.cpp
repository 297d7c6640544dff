// An indication filter's query, as a client sets it at CreateInstance.
//
// Properties checked: the parser never fails on any text but with
// CIM_ERR_INVALID_QUERY or CIM_ERR_NOT_SUPPORTED and a message of printable
// ASCII (the client sees it in the error's description, whatever bytes the
// query held); both languages read the text alike; a query accepted names
// its FROM class and is evaluated against indications without fault.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/subscriptions/IndicationQuery.h"

using ZARN::CimXml::IndicationQuery;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimStatus;
using ZARN::Host::CimValue;

namespace {

bool printable(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Every class is-a itself and CIM_Indication, and the job class is-a CIM_Job.
bool isa(const std::string& className, const std::string& baseName) {
  return ZARN::CimXml::sameName(className, baseName) || ZARN::CimXml::sameName(baseName, "CIM_Indication") ||
         (ZARN::CimXml::sameName(className, "ZARN_ScheduledJob") && ZARN::CimXml::sameName(baseName, "CIM_Job"));
}

const CimInstance& jobCreation() {
  static const CimInstance indication = [] {
    CimInstance job(CimObjectPath("root/zarn", "ZARN_ScheduledJob"));
    job.set("Owner", CimValue::string("alice"));
    job.set("JobState", CimValue::uint16(7));
    job.set("ErrorCode", CimValue::null(CMPI_uint16));
    job.set("Priority", CimValue::sint64(-3));
    job.set("Recurring", CimValue::boolean(true));
    job.set("Progress", CimValue::real64(0.5));
    CimInstance i(CimObjectPath("root/interop", "CIM_InstCreation"));
    i.set("IndicationIdentifier", CimValue::string("id"));
    i.set("SourceInstance", CimValue::instance(job));
    i.set("PreviousInstance", CimValue::string("not an instance"));
    return i;
  }();
  return indication;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IndicationQuery query;
  const CimStatus status = IndicationQuery::parse("WQL", text, &query);
  IndicationQuery other;
  const CimStatus otherStatus = IndicationQuery::parse("dmtf:cql", text, &other);
  FUZZ_CHECK(status.rc == otherStatus.rc && status.message == otherStatus.message,
             "WQL gives " << status.rc << " and CQL " << otherStatus.rc);
  if (!status.ok()) {
    FUZZ_CHECK(status.rc == CMPI_RC_ERR_INVALID_QUERY || status.rc == CMPI_RC_ERR_NOT_SUPPORTED,
               "refused with code " << status.rc);
    FUZZ_CHECK(!status.message.empty() && printable(status.message), "message '" << status.message << "'");
    FUZZ_CHECK(query.fromClass().empty(), "a refused query filled in its result");
    return 0;
  }
  FUZZ_CHECK(!query.fromClass().empty(), "accepted without a FROM class");
  FUZZ_CHECK(query.fromClass() == other.fromClass(), "the languages read different classes");
  FUZZ_CHECK(query.matches(jobCreation(), isa) == other.matches(jobCreation(), isa), "the languages match differently");
  CimInstance bare(CimObjectPath("root/interop", query.fromClass()));
  query.matches(bare, isa);
  return 0;
}
