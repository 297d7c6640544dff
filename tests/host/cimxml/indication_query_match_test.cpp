// Which indications a filter's query lets through: the FROM class and ISA
// through the class hierarchy, comparisons by the property's CIM type, and
// SQL's unknown for properties that are missing, null or of another kind.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/subscriptions/IndicationQuery.h"

using ZARN::CimXml::IndicationQuery;
using ZARN::CimXml::lowerName;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

// A class hierarchy as the class repository answers it.
bool fakeIsA(const std::string& className, const std::string& baseName) {
  static const std::map<std::string, std::string> parents = {
      {"cim_indication", ""},
      {"cim_instindication", "cim_indication"},
      {"cim_instcreation", "cim_instindication"},
      {"cim_instmodification", "cim_instindication"},
      {"cim_instdeletion", "cim_instindication"},
      {"cim_processindication", "cim_indication"},
      {"cim_alertindication", "cim_processindication"},
      {"cim_managedelement", ""},
      {"cim_job", "cim_managedelement"},
      {"cim_concretejob", "cim_job"},
      {"zarn_scheduledjob", "cim_concretejob"},
      {"cim_computersystem", "cim_managedelement"},
  };
  std::string name = lowerName(className);
  const std::string base = lowerName(baseName);
  while (!name.empty()) {
    if (name == base) return true;
    const auto it = parents.find(name);
    if (it == parents.end()) return false;
    name = it->second;
  }
  return false;
}

CimInstance job(std::uint16_t jobState) {
  CimInstance j(CimObjectPath("root/zarn", "ZARN_ScheduledJob"));
  j.set("InstanceID", CimValue::string("ZARN:job-1"));
  j.set("Owner", CimValue::string("alice"));
  j.set("JobState", CimValue::uint16(jobState));
  j.set("ErrorCode", CimValue::null(CMPI_uint16));
  j.set("Priority", CimValue::sint32(-3));
  j.set("Runs", CimValue::uint64(18446744073709551615ull));
  j.set("Offset", CimValue::sint64(INT64_MIN));
  j.set("Progress", CimValue::real32(50));
  j.set("Recurring", CimValue::boolean(true));
  j.set("Notes", CimValue::string("say 'hi'"));
  return j;
}

CimInstance indication(const char* className, const CimValue& source) {
  CimInstance i(CimObjectPath("root/interop", className));
  i.set("IndicationIdentifier", CimValue::string("id-1"));
  i.set("SourceInstance", source);
  return i;
}

CimInstance creation() { return indication("CIM_InstCreation", CimValue::instance(job(2))); }
CimInstance modification() {
  CimInstance i = indication("CIM_InstModification", CimValue::instance(job(7)));
  i.set("PreviousInstance", CimValue::instance(job(4)));
  return i;
}
CimInstance deletion() { return indication("CIM_InstDeletion", CimValue::instance(job(7))); }
CimInstance otherSource() {
  return indication("CIM_InstCreation",
                    CimValue::instance(CimInstance(CimObjectPath("root/cimv2", "CIM_ComputerSystem"))));
}
// The embedded object as text, not as an instance.
CimInstance textSource() {
  return indication("CIM_InstCreation", CimValue::string("<INSTANCE CLASSNAME=\"ZARN_ScheduledJob\"/>"));
}
CimInstance alert() {
  CimInstance i(CimObjectPath("root/interop", "CIM_AlertIndication"));
  i.set("AlertType", CimValue::uint16(5));
  return i;
}

TEST(IndicationQueryMatch, EvaluatesEachCondition) {
  const struct {
    const char* query;
    CimInstance (*indication)();
    bool expected;
  } cases[] = {
      // The FROM class, through the hierarchy.
      {"SELECT * FROM CIM_Indication", creation, true},
      {"SELECT * FROM CIM_Indication", alert, true},
      {"SELECT * FROM CIM_InstIndication", deletion, true},
      {"SELECT * FROM cim_instmodification", modification, true},
      {"SELECT * FROM CIM_InstModification", creation, false},
      {"SELECT * FROM CIM_InstIndication", alert, false},
      {"SELECT * FROM ZARN_ScheduledJob", creation, false},

      // ISA on the embedded instance.
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob", creation, true},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA CIM_Job", deletion, true},
      {"SELECT * FROM CIM_InstIndication WHERE sourceinstance isa zarn_scheduledjob", modification, true},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob", otherSource, false},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA CIM_ManagedElement", otherSource, true},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob", textSource, false},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance ISA ZARN_ScheduledJob", alert, false},
      {"SELECT * FROM CIM_Indication WHERE NOT SourceInstance ISA ZARN_ScheduledJob", alert, false},
      {"SELECT * FROM CIM_Indication WHERE NOT SourceInstance ISA ZARN_ScheduledJob", otherSource, true},
      {"SELECT * FROM CIM_InstIndication WHERE PreviousInstance ISA ZARN_ScheduledJob", modification, true},

      // Strings: exact, names without case.
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'alice'", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE sourceinstance.OWNER = \"alice\"", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'Alice'", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner <> 'Alice'", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner != 'alice'", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'alice '", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Notes = 'say ''hi'''", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE 'alice' = SourceInstance.Owner", creation, true},

      // Integers by value, whatever the width and sign.
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = 2", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = +2", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = 0002", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = 7", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState <> 7", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = 65538", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = -2", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Priority = -3", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Priority = 3", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Priority = 18446744073709551613", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Runs = 18446744073709551615", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Runs = -1", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Offset = -9223372036854775808", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Offset = 9223372036854775808", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Progress = 50", creation, true},

      // Booleans.
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Recurring = TRUE", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Recurring = false", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Recurring <> False", creation, true},

      // Null, missing or another kind: neither = nor <> nor NOT of them.
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.ErrorCode = 0", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.ErrorCode <> 0", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE NOT (SourceInstance.ErrorCode = 0)", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.ErrorCode IS NULL", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.ErrorCode IS NOT NULL", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState IS NOT NULL", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Missing = 'x'", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Missing <> 'x'", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Missing IS NULL", creation, true},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState = '2'", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobState <> '2'", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner <> 1", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Recurring = 1", creation, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'alice'", textSource, false},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner IS NULL", textSource, true},

      // The indication's own properties, and the previous instance.
      {"SELECT * FROM CIM_Indication WHERE IndicationIdentifier = 'id-1'", deletion, true},
      {"SELECT * FROM CIM_Indication WHERE IndicationIdentifier <> 'id-1'", deletion, false},
      {"SELECT * FROM CIM_AlertIndication WHERE AlertType = 5", alert, true},
      {"SELECT * FROM CIM_InstModification WHERE PreviousInstance.JobState = 4 AND SourceInstance.JobState = 7",
       modification, true},
      {"SELECT * FROM CIM_InstIndication WHERE PreviousInstance.JobState = 4", creation, false},

      // AND, OR, NOT and parentheses, with unknowns inside.
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob AND SourceInstance.JobState = 7",
       deletion, true},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob AND SourceInstance.JobState = 7",
       creation, false},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance.JobState = 2 OR SourceInstance.JobState = 7", deletion,
       true},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance.JobState = 3 OR SourceInstance.JobState = 4", deletion,
       false},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance.ErrorCode = 1 OR SourceInstance.Owner = 'alice'",
       creation, true},
      {"SELECT * FROM CIM_InstIndication WHERE NOT (SourceInstance.ErrorCode = 1 AND SourceInstance.Owner = 'bob')",
       creation, true},
      {"SELECT * FROM CIM_InstIndication WHERE NOT (SourceInstance.ErrorCode = 1 OR SourceInstance.Owner = 'bob')",
       creation, false},
      {"SELECT * FROM CIM_InstIndication WHERE NOT NOT SourceInstance.Owner = 'alice'", creation, true},
      {"SELECT * FROM CIM_InstIndication WHERE SourceInstance.Owner = 'bob' OR SourceInstance.Owner = 'alice' AND "
       "SourceInstance.JobState = 3",
       creation, false},
      {"SELECT * FROM CIM_InstIndication WHERE (SourceInstance.Owner = 'bob' OR SourceInstance.Owner = 'alice') AND "
       "SourceInstance.JobState = 2",
       creation, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    IndicationQuery query;
    const auto status = IndicationQuery::parse("DMTF:CQL", c.query, &query);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(query.matches(c.indication(), fakeIsA), c.expected);
  }
}

TEST(IndicationQueryMatch, CopiesOutliveTheOriginalAndAnEmptyQueryMatchesNothing) {
  IndicationQuery copy;
  EXPECT_FALSE(copy.matches(creation(), fakeIsA));
  {
    IndicationQuery query;
    ASSERT_TRUE(IndicationQuery::parse("WQL", "SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'alice'",
                                       &query).ok());
    copy = query;
  }
  EXPECT_TRUE(copy.matches(creation(), fakeIsA));
  EXPECT_FALSE(copy.matches(deletion(), fakeIsA));

  // A refused query leaves what was there.
  EXPECT_FALSE(IndicationQuery::parse("WQL", "SELECT * FROM", &copy).ok());
  EXPECT_EQ(copy.fromClass(), "CIM_InstCreation");
  EXPECT_TRUE(copy.matches(creation(), fakeIsA));
}

}  // namespace
