// Indication filters' queries: the forms clients write are accepted, in
// either language and any letter case; everything beyond them is refused
// with the code that tells a client why, never accepted and ignored.
#include <gtest/gtest.h>

#include "zarn/cimxml/subscriptions/IndicationQuery.h"

using ZARN::CimXml::IndicationQuery;
using ZARN::Host::CimStatus;

namespace {

// The table below uses these three names; OK also chooses which checks run on a row, since an
// accepted query must report its class and language while a refused one must carry a message and
// leave the result empty.
const CMPIrc OK = CMPI_RC_OK;
const CMPIrc INVALID = CMPI_RC_ERR_INVALID_QUERY;
const CMPIrc UNSUPPORTED = CMPI_RC_ERR_NOT_SUPPORTED;

// An array and not a pointer, so that sizeof counts past the NUL in the middle: 28 characters, the
// NUL and 12 more make 41, and the terminator makes 42. The table's row takes sizeof minus one.
// Built from a plain pointer, the string would end after CIM_Indication and become a query that is
// accepted.
const char kWithNul[] = "SELECT * FROM CIM_Indication\0 WHERE A = 1";

// Rows are easiest to read in pairs at a border. 18446744073709551615, the largest 64-bit unsigned
// number, is accepted, while 99999999999999999999 no longer fits and is INVALID. Likewise 12abc is
// no number at all and so INVALID, while 1.5 and 0x1F are well-formed numbers of a kind that
// filters do not take, and so UNSUPPORTED.
TEST(IndicationQueryParse, AcceptsOrRefusesEachForm) {
  const struct {
    // A std::string carries its own length, which the row with the embedded NUL needs.
    std::string query;
    CMPIrc expected;
    // The class as the query spells it, so the lower-case row expects cim_instdeletion back
    // unchanged. Refused rows hold nullptr, which is not read because the comparison runs for OK
    // rows alone.
    const char* fromClass;
  } cases[] = {
      // What pywbem and pywbemcli users write.
      {"SELECT * FROM CIM_InstModification WHERE SourceInstance ISA ZARN_ScheduledJob", OK, "CIM_InstModification"},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance ISA ZARN_ScheduledJob", OK, "CIM_InstCreation"},
      {"SELECT * from CIM_Indication", OK, "CIM_Indication"},
      {"SELECT * FROM CIM_AlertIndication WHERE AlertType = 5", OK, "CIM_AlertIndication"},
      {"SELECT * FROM CIM_ProcessIndication WHERE IndicationTime IS NOT NULL", OK, "CIM_ProcessIndication"},
      {"select * from cim_instdeletion where sourceinstance isa zarn_scheduledjob", OK, "cim_instdeletion"},
      {"  SELECT\t*\nFROM   CIM_InstCreation   WHERE(SourceInstance ISA ZARN_ScheduledJob)  ", OK, "CIM_InstCreation"},
      {"SELECT*FROM CIM_InstCreation", OK, "CIM_InstCreation"},
      {"SELECT * FROM CIM_InstModification WHERE SourceInstance ISA ZARN_ScheduledJob AND "
       "SourceInstance.Owner = 'alice' AND SourceInstance.JobState <> 7",
       OK, "CIM_InstModification"},
      {"SELECT * FROM CIM_InstModification WHERE NOT (SourceInstance.JobState = 2 OR SourceInstance.JobState != 3) "
       "OR PreviousInstance.ErrorCode = -1",
       OK, "CIM_InstModification"},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'O''Brien'", OK, "CIM_InstCreation"},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = \"say \"\"hi\"\"\"", OK, "CIM_InstCreation"},
      {"SELECT * FROM CIM_InstCreation WHERE 'alice' = SourceInstance.Owner", OK, "CIM_InstCreation"},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Recurring = true AND IndicationIdentifier IS NULL", OK,
       "CIM_InstCreation"},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Size = 18446744073709551615", OK, "CIM_InstCreation"},
      {"SELECT * FROM CIM_InstCreation WHERE SourceInstance.Owner = 'caf\xC3\xA9'", OK, "CIM_InstCreation"},

      // Not queries at all.
      {"", INVALID, nullptr},
      {"   \n", INVALID, nullptr},
      {"SELECT", INVALID, nullptr},
      {"SELECT *", INVALID, nullptr},
      {"SELECT * FROM", INVALID, nullptr},
      {"SELECT * FROM WHERE", INVALID, nullptr},
      {"FROM CIM_Indication", INVALID, nullptr},
      {"DELETE FROM CIM_Indication", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication garbage here", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication;", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance ISA", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner = 'unterminated", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner = ", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE (SourceInstance ISA X", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance ISA X)", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance ISA X AND", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE A = 1 B = 2", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE A = 12abc", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE A = 99999999999999999999", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE A = 'x' @", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance. = 1", INVALID, nullptr},
      {"SELECT * FROM CIM_Indication WHERE 'x' ISA CIM_Job", INVALID, nullptr},
      {std::string(kWithNul, sizeof kWithNul - 1), INVALID, nullptr},

      // Queries, but beyond what a filter supports.
      {"SELECT IndicationIdentifier FROM CIM_Indication", UNSUPPORTED, nullptr},
      {"SELECT a, b FROM CIM_Indication", UNSUPPORTED, nullptr},
      {"SELECT CIM_Indication.* FROM CIM_Indication", UNSUPPORTED, nullptr},
      {"SELECT DISTINCT * FROM CIM_Indication", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_InstCreation, CIM_InstDeletion", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_InstCreation AS c", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_InstCreation c WHERE c.SourceInstance ISA X", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication ORDER BY IndicationTime", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner LIKE 'a%'", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.JobState > 2", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.JobState <= 2", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.JobState + 1 = 3", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Progress = 1.5", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.JobState = 0x1F", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE UPPER(SourceInstance.Owner) = 'A'", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner = SourceInstance.Name", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE 1 = 1", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner = NULL", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Recurring", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner IN ('a', 'b')", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Names[0] = 'a'", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Job.Owner = 'a'", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.Owner ISA CIM_Job", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE CIM_Indication.IndicationIdentifier = 'x'", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance.JobState = #'Running'", UNSUPPORTED, nullptr},
      {"SELECT * FROM CIM_Indication WHERE SourceInstance::JobState = 2", UNSUPPORTED, nullptr},
  };
  for (const auto& c : cases) {
    const std::string& text = c.query;
    SCOPED_TRACE(text);
    // One expected code serves both languages, so a form that one of them took and the other
    // refused would fail its row.
    for (const char* language : {"WQL", "DMTF:CQL"}) {
      // A new result for each parse: the check that a refused query left fromClass() empty would
      // mean nothing if an earlier accepted query had already filled it.
      IndicationQuery query;
      const CimStatus status = IndicationQuery::parse(language, text, &query);
      EXPECT_EQ(status.rc, c.expected) << language << ": " << status.message;
      if (c.expected == OK) {
        EXPECT_EQ(query.fromClass(), c.fromClass);
        EXPECT_EQ(query.language(), language);
      } else {
        // The code alone does not tell a client which part of the query was refused, so a refusal
        // without a text counts as a failure too.
        EXPECT_FALSE(status.message.empty());
        EXPECT_EQ(query.fromClass(), "") << "a refused query filled in the result";
      }
    }
  }
}

// Letter case does not matter in a language's name, and CIM:CQL is taken as another name for
// DMTF:CQL. Nothing else is bent to fit: CQL without its prefix and WQL with a space before it are
// both refused.
TEST(IndicationQueryParse, NamesTheLanguageAndRefusesOthers) {
  const struct {
    const char* language;
    CMPIrc expected;
    // What language() must give back whatever spelling came in: wql gives WQL, and CIM:CQL gives
    // DMTF:CQL. It is nullptr, and not read, where the language is refused.
    const char* canonical;
  } cases[] = {
      {"WQL", OK, "WQL"},
      {"wql", OK, "WQL"},
      {"DMTF:CQL", OK, "DMTF:CQL"},
      {"dmtf:cql", OK, "DMTF:CQL"},
      {"CIM:CQL", OK, "DMTF:CQL"},
      {"CQL", CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED, nullptr},
      {"SQL", CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED, nullptr},
      {"", CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED, nullptr},
      {" WQL", CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    IndicationQuery query;
    // The language is judged first: a bad query in an unknown language is
    // a language error.
    const CimStatus status =
        IndicationQuery::parse(c.language, c.expected == OK ? "SELECT * FROM CIM_Indication" : "nonsense", &query);
    EXPECT_EQ(status.rc, c.expected) << status.message;
    if (c.expected == OK) {
      EXPECT_EQ(query.language(), c.canonical);
    }
  }
}

TEST(IndicationQueryParse, DescribesTheFaultAndWhereItIs) {
  IndicationQuery query;
  // Characters are counted from one. The class name ends at 28, WHERE takes 30 to 34, Owner 36 to
  // 40, and the two equals signs stand at 42 and 43. The first is a good operator, so the fault is
  // the second, found where a value should be.
  CimStatus status = IndicationQuery::parse("WQL", "SELECT * FROM CIM_Indication WHERE Owner == 'x'", &query);
  EXPECT_EQ(status.rc, INVALID);
  EXPECT_NE(status.message.find("character 43"), std::string::npos) << status.message;
  EXPECT_NE(status.message.find("'='"), std::string::npos) << status.message;

  // The same shape of query with an operator that exists but is not supported: the code changes,
  // and the message still quotes the word at fault.
  status = IndicationQuery::parse("WQL", "SELECT * FROM CIM_Indication WHERE Owner LIKE 'x'", &query);
  EXPECT_EQ(status.rc, UNSUPPORTED);
  EXPECT_NE(status.message.find("'LIKE'"), std::string::npos) << status.message;

  // Whatever the client sent is shown printable and short.
  status = IndicationQuery::parse("WQL\x01", "SELECT * FROM X", &query);
  // Only the message is checked here: the control byte in the language's name must not come back
  // raw in it.
  EXPECT_EQ(status.message.find('\x01'), std::string::npos) << status.message;
  // The fault is the B after a literal of 10000 characters. A message that quoted the text up to
  // there could not stay below 1000 characters, so it has to be cut.
  status = IndicationQuery::parse("WQL", "SELECT * FROM X WHERE A = '" + std::string(10000, 'x') + "' B", &query);
  EXPECT_EQ(status.rc, INVALID);
  EXPECT_LT(status.message.size(), 1000u);
}

TEST(IndicationQueryParse, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
  IndicationQuery query;
  // Fifty levels of parentheses must still be accepted, which keeps the limit from being set so
  // low that it refuses plausible filters.
  const std::string shallow = "SELECT * FROM X WHERE " + std::string(50, '(') + "A = 1" + std::string(50, ')');
  EXPECT_EQ(IndicationQuery::parse("WQL", shallow, &query).rc, OK);

  // 100000 repeats of NOT and an open parenthesis, none of them closed. Text that merely lacks its
  // closing parentheses is INVALID, as the table above has it, so UNSUPPORTED shows that parsing
  // stopped at the limit and did not go on to the end. A parser that called itself for each level
  // without a limit could run out of stack here.
  std::string deep = "SELECT * FROM X WHERE ";
  for (int i = 0; i < 100000; ++i) deep += "NOT (";
  EXPECT_EQ(IndicationQuery::parse("WQL", deep + "A = 1", &query).rc, UNSUPPORTED);

  // Long flat chains are no nesting.
  std::string flat = "SELECT * FROM X WHERE A = 0";
  // Odd numbers add an OR and even ones an AND, giving A = 0 OR A = 1 AND B <> 'x' OR A = 3 and so
  // on, 100000 comparisons at one level. A limit that counted terms or operators instead of open
  // levels would refuse this.
  for (int i = 1; i < 100000; ++i) flat += i % 2 ? " OR A = " + std::to_string(i) : " AND B <> 'x'";
  EXPECT_EQ(IndicationQuery::parse("WQL", flat, &query).rc, OK);
}

}  // namespace
