// Pins the binary interface of our CMPI declarations to the numbers of the
// Open Group CMPI 2.0 standard on x86-64 (LP64): a broker built against the
// standard's headers calls the function tables by offset and reads CMPIData
// and CMPIStatus by layout, so any difference here breaks a real broker.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "zcmpi/cmpi.h"

#include "abi_layout_c.h"

namespace {

// One fact to check: the label printed on a mismatch, the number this compiler gives and the
// number the standard demands. Offsets, sizes, type codes and return codes all fit std::size_t, so
// one row type serves every table below.
struct Expect {
  const char* what;
  std::size_t actual;
  std::size_t expected;
};

void checkAll(const Expect* rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // EXPECT rather than ASSERT, so one run lists all the rows that differ. When an entry was
    // inserted or lost, the rows after it fail together, and the first one in the list points at
    // the place.
    EXPECT_EQ(rows[i].actual, rows[i].expected) << rows[i].what;
  }
}

// Turns the type and member names into the label, so OFF(CMPIData, value, 8) reports itself as
// "CMPIData.value" and compares offsetof with 8. Label and measured member cannot drift apart.
#define OFF(T, F, N) Expect{#T "." #F, offsetof(T, F), N}
// A size row also closes an offset list: an entry added at the end of a table moves no offset
// before it, but makes the table 8 bytes larger.
#define SIZE(T, N) Expect{"sizeof " #T, sizeof(T), N}

TEST(CmpiAbi, ScalarTypesHaveTheStandardWidths) {
  // Compared as exact types, at compile time, because a width check alone would let a signed short
  // pass for an unsigned one. Signedness matters here: a state such as CMPI_badValue, 32768, does
  // not fit a signed 16-bit field.
  static_assert(std::is_same<CMPIType, unsigned short>::value, "CMPIType");
  static_assert(std::is_same<CMPIValueState, unsigned short>::value, "CMPIValueState");
  static_assert(std::is_same<CMPIBoolean, unsigned char>::value, "CMPIBoolean");
  static_assert(std::is_same<CMPIChar16, unsigned short>::value, "CMPIChar16");
  static_assert(std::is_same<CMPICount, unsigned int>::value, "CMPICount");
  static_assert(std::is_same<CMPIFlags, unsigned int>::value, "CMPIFlags");
  // Asks for sign and width instead of one exact type. Whether plain char is signed depends on the
  // platform, so a declaration based on it would be caught where it turns out unsigned.
  static_assert(std::is_signed<CMPISint8>::value && sizeof(CMPISint8) == 1, "CMPISint8");
  // The enumerations are listed with the integers because they are stored and passed by value:
  // their width is the compiler's choice, and it must come out as 4 bytes for both sides to agree.
  const Expect rows[] = {
      SIZE(CMPIUint8, 1),  SIZE(CMPIUint16, 2), SIZE(CMPIUint32, 4), SIZE(CMPIUint64, 8),
      SIZE(CMPISint16, 2), SIZE(CMPISint32, 4), SIZE(CMPISint64, 8), SIZE(CMPIReal32, 4),
      SIZE(CMPIReal64, 8), SIZE(CMPIrc, 4),
      SIZE(CMPIErrorType, 4), SIZE(CMPIErrorSeverity, 4), SIZE(CMPIErrorProbableCause, 4),
      SIZE(CMPIErrorSrcFormat, 4), SIZE(CMPILevel, 4), SIZE(CMPIPredOp, 4),
  };
  // The length is taken from the array itself, so a row added above is checked with no count to
  // update.
  checkAll(rows, std::size(rows));
}

TEST(CmpiAbi, DataValueAndStatusLayout) {
  // The offsets include padding. In CMPIData, type and state take bytes 0 to 3, and the 8-aligned
  // value starts at 8; its 16 bytes end at 24. In CMPIStatus the 4-byte rc is padded so that the
  // pointer msg sits at 8, which gives 16. CMPIBroker is five pointers, hence 40.
  const Expect rows[] = {
      SIZE(CMPIValuePtr, 16),        OFF(CMPIValuePtr, length, 8),
      SIZE(CMPIValue, 16),           SIZE(CMPIData, 24),
      OFF(CMPIData, type, 0),        OFF(CMPIData, state, 2),
      OFF(CMPIData, value, 8),       SIZE(CMPIStatus, 16),
      OFF(CMPIStatus, rc, 0),        OFF(CMPIStatus, msg, 8),
      SIZE(CMPIBroker, 40),          OFF(CMPIBroker, bft, 8),
      OFF(CMPIBroker, eft, 16),      OFF(CMPIBroker, xft, 24),
      OFF(CMPIBroker, mft, 32),      SIZE(CMPIInstanceMI, 16),
      OFF(CMPIInstanceMI, ft, 8),    SIZE(CMPIMethodMI, 16),
      SIZE(CMPIContext, 16),         OFF(CMPIContext, ft, 8),
  };
  checkAll(rows, std::size(rows));
}

TEST(CmpiAbi, TypeCodes) {
  // The codes are built from bits. Unsigned integers start at 128 and step by 16, so uint16 is 144
  // and uint32 160; their signed partners add 64, so sint16 is 208. The encapsulated types step by
  // 256 from 4096. CMPI_ARRAY is a flag added to the element's code: an array of uint16 is 8192 +
  // 144 = 8336. Value states share this list but live in a field of their own, so CMPI_goodValue
  // and CMPI_null may both be 0.
  const Expect rows[] = {
      {"CMPI_null", CMPI_null, 0},
      {"CMPI_boolean", CMPI_boolean, 2},
      {"CMPI_char16", CMPI_char16, 3},
      {"CMPI_real32", CMPI_real32, 8},
      {"CMPI_real64", CMPI_real64, 12},
      {"CMPI_uint8", CMPI_uint8, 128},
      {"CMPI_uint16", CMPI_uint16, 144},
      {"CMPI_uint32", CMPI_uint32, 160},
      {"CMPI_uint64", CMPI_uint64, 176},
      {"CMPI_sint8", CMPI_sint8, 192},
      {"CMPI_sint16", CMPI_sint16, 208},
      {"CMPI_sint32", CMPI_sint32, 224},
      {"CMPI_sint64", CMPI_sint64, 240},
      {"CMPI_instance", CMPI_instance, 4096},
      {"CMPI_ref", CMPI_ref, 4352},
      {"CMPI_args", CMPI_args, 4608},
      {"CMPI_class", CMPI_class, 4864},
      {"CMPI_filter", CMPI_filter, 5120},
      {"CMPI_enumeration", CMPI_enumeration, 5376},
      {"CMPI_string", CMPI_string, 5632},
      {"CMPI_chars", CMPI_chars, 5888},
      {"CMPI_dateTime", CMPI_dateTime, 6144},
      {"CMPI_ptr", CMPI_ptr, 6400},
      {"CMPI_charsptr", CMPI_charsptr, 6656},
      {"CMPI_ARRAY", CMPI_ARRAY, 8192},
      {"CMPI_uint16A", CMPI_uint16A, 8192 + 144},
      {"CMPI_stringA", CMPI_stringA, 8192 + 5632},
      {"CMPI_keyInteger", CMPI_keyInteger, 240},
      {"CMPI_goodValue", CMPI_goodValue, 0},
      {"CMPI_nullValue", CMPI_nullValue, 256},
      {"CMPI_keyValue", CMPI_keyValue, 512},
      {"CMPI_notFound", CMPI_notFound, 1024},
      {"CMPI_badValue", CMPI_badValue, 32768},
      {"CMPIVersion200", CMPIVersion200, 200},
      {"CMPIVersion100", CMPIVersion100, 100},
      {"CMPI_FLAG_IncludeClassOrigin", CMPI_FLAG_IncludeClassOrigin, 8},
  };
  checkAll(rows, std::size(rows));
}

// These numbers cross the interface as plain integers in CMPIStatus.rc, so a shifted one would
// still compile and would report a different error to the caller.
TEST(CmpiAbi, ReturnCodes) {
  // The codes run without a gap from 0 to 17 and then jump to 50, 60, 100 and 200. In an
  // enumeration the values after a jump depend on an explicit number, so both sides of each jump
  // are worth pinning.
  const Expect rows[] = {
      {"OK", CMPI_RC_OK, 0},
      {"ERR_FAILED", CMPI_RC_ERR_FAILED, 1},
      {"ERR_ACCESS_DENIED", CMPI_RC_ERR_ACCESS_DENIED, 2},
      {"ERR_INVALID_NAMESPACE", CMPI_RC_ERR_INVALID_NAMESPACE, 3},
      {"ERR_INVALID_PARAMETER", CMPI_RC_ERR_INVALID_PARAMETER, 4},
      {"ERR_INVALID_CLASS", CMPI_RC_ERR_INVALID_CLASS, 5},
      {"ERR_NOT_FOUND", CMPI_RC_ERR_NOT_FOUND, 6},
      {"ERR_NOT_SUPPORTED", CMPI_RC_ERR_NOT_SUPPORTED, 7},
      {"ERR_CLASS_HAS_CHILDREN", CMPI_RC_ERR_CLASS_HAS_CHILDREN, 8},
      {"ERR_CLASS_HAS_INSTANCES", CMPI_RC_ERR_CLASS_HAS_INSTANCES, 9},
      {"ERR_INVALID_SUPERCLASS", CMPI_RC_ERR_INVALID_SUPERCLASS, 10},
      {"ERR_ALREADY_EXISTS", CMPI_RC_ERR_ALREADY_EXISTS, 11},
      {"ERR_NO_SUCH_PROPERTY", CMPI_RC_ERR_NO_SUCH_PROPERTY, 12},
      {"ERR_TYPE_MISMATCH", CMPI_RC_ERR_TYPE_MISMATCH, 13},
      {"ERR_QUERY_LANGUAGE_NOT_SUPPORTED", CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED, 14},
      {"ERR_INVALID_QUERY", CMPI_RC_ERR_INVALID_QUERY, 15},
      {"ERR_METHOD_NOT_AVAILABLE", CMPI_RC_ERR_METHOD_NOT_AVAILABLE, 16},
      {"ERR_METHOD_NOT_FOUND", CMPI_RC_ERR_METHOD_NOT_FOUND, 17},
      {"DO_NOT_UNLOAD", CMPI_RC_DO_NOT_UNLOAD, 50},
      {"NEVER_UNLOAD", CMPI_RC_NEVER_UNLOAD, 51},
      {"ERR_INVALID_HANDLE", CMPI_RC_ERR_INVALID_HANDLE, 60},
      {"ERR_INVALID_DATA_TYPE", CMPI_RC_ERR_INVALID_DATA_TYPE, 61},
      {"ERROR_SYSTEM", CMPI_RC_ERROR_SYSTEM, 100},
      {"ERROR", CMPI_RC_ERROR, 200},
  };
  checkAll(rows, std::size(rows));
}

// Function tables: every entry checked by offset, so a missing, extra or
// swapped entry shows up at the first entry that moved. Tables start with
// an int ftVersion (padded to 8); entry k then sits at 8 + 8*k.
TEST(CmpiAbi, BrokerTables) {
  // In CMPIBrokerFT the int brokerVersion fills what is padding in the other three tables, so
  // brokerName is still entry 0 at 8. The last entry, getProperty, is entry 18: 8 + 8*18 = 152,
  // and the table ends at 160. The size rows confirm that nothing follows the last entry named.
  const Expect rows[] = {
      OFF(CMPIBrokerFT, brokerVersion, 4),
      OFF(CMPIBrokerFT, brokerName, 8),
      OFF(CMPIBrokerFT, prepareAttachThread, 16),
      OFF(CMPIBrokerFT, attachThread, 24),
      OFF(CMPIBrokerFT, detachThread, 32),
      OFF(CMPIBrokerFT, deliverIndication, 40),
      OFF(CMPIBrokerFT, enumerateInstanceNames, 48),
      OFF(CMPIBrokerFT, getInstance, 56),
      OFF(CMPIBrokerFT, createInstance, 64),
      OFF(CMPIBrokerFT, modifyInstance, 72),
      OFF(CMPIBrokerFT, deleteInstance, 80),
      OFF(CMPIBrokerFT, execQuery, 88),
      OFF(CMPIBrokerFT, enumerateInstances, 96),
      OFF(CMPIBrokerFT, associators, 104),
      OFF(CMPIBrokerFT, associatorNames, 112),
      OFF(CMPIBrokerFT, references, 120),
      OFF(CMPIBrokerFT, referenceNames, 128),
      OFF(CMPIBrokerFT, invokeMethod, 136),
      OFF(CMPIBrokerFT, setProperty, 144),
      OFF(CMPIBrokerFT, getProperty, 152),
      SIZE(CMPIBrokerFT, 160),

      OFF(CMPIBrokerEncFT, newInstance, 8),
      OFF(CMPIBrokerEncFT, newObjectPath, 16),
      OFF(CMPIBrokerEncFT, newArgs, 24),
      OFF(CMPIBrokerEncFT, newString, 32),
      OFF(CMPIBrokerEncFT, newArray, 40),
      OFF(CMPIBrokerEncFT, newDateTime, 48),
      OFF(CMPIBrokerEncFT, newDateTimeFromBinary, 56),
      OFF(CMPIBrokerEncFT, newDateTimeFromChars, 64),
      OFF(CMPIBrokerEncFT, newSelectExp, 72),
      OFF(CMPIBrokerEncFT, classPathIsA, 80),
      OFF(CMPIBrokerEncFT, toString, 88),
      OFF(CMPIBrokerEncFT, isOfType, 96),
      OFF(CMPIBrokerEncFT, getType, 104),
      OFF(CMPIBrokerEncFT, getMessage, 112),
      OFF(CMPIBrokerEncFT, logMessage, 120),
      OFF(CMPIBrokerEncFT, trace, 128),
      OFF(CMPIBrokerEncFT, newCMPIError, 136),
      OFF(CMPIBrokerEncFT, openMessageFile, 144),
      OFF(CMPIBrokerEncFT, closeMessageFile, 152),
      OFF(CMPIBrokerEncFT, getMessage2, 160),
      SIZE(CMPIBrokerEncFT, 168),

      OFF(CMPIBrokerExtFT, resolveFileName, 8),
      OFF(CMPIBrokerExtFT, newThread, 16),
      OFF(CMPIBrokerExtFT, joinThread, 24),
      OFF(CMPIBrokerExtFT, exitThread, 32),
      OFF(CMPIBrokerExtFT, cancelThread, 40),
      OFF(CMPIBrokerExtFT, threadSleep, 48),
      OFF(CMPIBrokerExtFT, threadOnce, 56),
      OFF(CMPIBrokerExtFT, createThreadKey, 64),
      OFF(CMPIBrokerExtFT, destroyThreadKey, 72),
      OFF(CMPIBrokerExtFT, getThreadSpecific, 80),
      OFF(CMPIBrokerExtFT, setThreadSpecific, 88),
      OFF(CMPIBrokerExtFT, newMutex, 96),
      OFF(CMPIBrokerExtFT, destroyMutex, 104),
      OFF(CMPIBrokerExtFT, lockMutex, 112),
      OFF(CMPIBrokerExtFT, unlockMutex, 120),
      OFF(CMPIBrokerExtFT, newCondition, 128),
      OFF(CMPIBrokerExtFT, destroyCondition, 136),
      OFF(CMPIBrokerExtFT, condWait, 144),
      OFF(CMPIBrokerExtFT, timedCondWait, 152),
      OFF(CMPIBrokerExtFT, signalCondition, 160),
      SIZE(CMPIBrokerExtFT, 168),

      OFF(CMPIBrokerMemFT, mark, 8),
      OFF(CMPIBrokerMemFT, release, 16),
      OFF(CMPIBrokerMemFT, cmpiMalloc, 24),
      OFF(CMPIBrokerMemFT, cmpiCalloc, 32),
      OFF(CMPIBrokerMemFT, cmpiRealloc, 40),
      OFF(CMPIBrokerMemFT, cmpiStrDup, 48),
      OFF(CMPIBrokerMemFT, cmpiFree, 56),
      OFF(CMPIBrokerMemFT, freeInstance, 64),
      OFF(CMPIBrokerMemFT, freeObjectPath, 72),
      OFF(CMPIBrokerMemFT, freeArgs, 80),
      OFF(CMPIBrokerMemFT, freeString, 88),
      OFF(CMPIBrokerMemFT, freeArray, 96),
      OFF(CMPIBrokerMemFT, freeDateTime, 104),
      OFF(CMPIBrokerMemFT, freeSelectExp, 112),
      SIZE(CMPIBrokerMemFT, 120),
  };
  checkAll(rows, std::size(rows));
}

TEST(CmpiAbi, EncapsulatedTypeTables) {
  // These tables open with release and clone at 8 and 16, spelled out for CMPIContextFT, so the
  // entries particular to a type start at 24. CMPIErrorFT and CMPISelectExpFT are sampled: from
  // getErrorType at 24 to getMessage at 56 there are four steps of 8, so an entry gained or lost
  // between them still moves the later row. Two neighbours swapped inside such a gap would not
  // show, so name both if their order matters to a change.
  const Expect rows[] = {
      OFF(CMPIContextFT, release, 8),
      OFF(CMPIContextFT, clone, 16),
      OFF(CMPIContextFT, getEntry, 24),
      OFF(CMPIContextFT, getEntryAt, 32),
      OFF(CMPIContextFT, getEntryCount, 40),
      OFF(CMPIContextFT, addEntry, 48),
      SIZE(CMPIContextFT, 56),

      OFF(CMPIResultFT, returnData, 24),
      OFF(CMPIResultFT, returnInstance, 32),
      OFF(CMPIResultFT, returnObjectPath, 40),
      OFF(CMPIResultFT, returnDone, 48),
      OFF(CMPIResultFT, returnError, 56),
      SIZE(CMPIResultFT, 64),

      OFF(CMPIStringFT, getCharPtr, 24),
      SIZE(CMPIStringFT, 32),

      OFF(CMPIArrayFT, getSize, 24),
      OFF(CMPIArrayFT, getSimpleType, 32),
      OFF(CMPIArrayFT, getElementAt, 40),
      OFF(CMPIArrayFT, setElementAt, 48),
      SIZE(CMPIArrayFT, 56),

      OFF(CMPIInstanceFT, getProperty, 24),
      OFF(CMPIInstanceFT, getPropertyAt, 32),
      OFF(CMPIInstanceFT, getPropertyCount, 40),
      OFF(CMPIInstanceFT, setProperty, 48),
      OFF(CMPIInstanceFT, getObjectPath, 56),
      OFF(CMPIInstanceFT, setPropertyFilter, 64),
      OFF(CMPIInstanceFT, setObjectPath, 72),
      OFF(CMPIInstanceFT, setPropertyWithOrigin, 80),
      SIZE(CMPIInstanceFT, 88),

      OFF(CMPIObjectPathFT, setNameSpace, 24),
      OFF(CMPIObjectPathFT, getNameSpace, 32),
      OFF(CMPIObjectPathFT, setHostname, 40),
      OFF(CMPIObjectPathFT, getHostname, 48),
      OFF(CMPIObjectPathFT, setClassName, 56),
      OFF(CMPIObjectPathFT, getClassName, 64),
      OFF(CMPIObjectPathFT, addKey, 72),
      OFF(CMPIObjectPathFT, getKey, 80),
      OFF(CMPIObjectPathFT, getKeyAt, 88),
      OFF(CMPIObjectPathFT, getKeyCount, 96),
      OFF(CMPIObjectPathFT, setNameSpaceFromObjectPath, 104),
      OFF(CMPIObjectPathFT, setHostAndNameSpaceFromObjectPath, 112),
      OFF(CMPIObjectPathFT, getClassQualifier, 120),
      OFF(CMPIObjectPathFT, getPropertyQualifier, 128),
      OFF(CMPIObjectPathFT, getMethodQualifier, 136),
      OFF(CMPIObjectPathFT, getParameterQualifier, 144),
      OFF(CMPIObjectPathFT, toString, 152),
      SIZE(CMPIObjectPathFT, 160),

      OFF(CMPIArgsFT, addArg, 24),
      OFF(CMPIArgsFT, getArg, 32),
      OFF(CMPIArgsFT, getArgAt, 40),
      OFF(CMPIArgsFT, getArgCount, 48),
      SIZE(CMPIArgsFT, 56),

      OFF(CMPIDateTimeFT, getBinaryFormat, 24),
      OFF(CMPIDateTimeFT, getStringFormat, 32),
      OFF(CMPIDateTimeFT, isInterval, 40),
      SIZE(CMPIDateTimeFT, 48),

      OFF(CMPIEnumerationFT, getNext, 24),
      OFF(CMPIEnumerationFT, hasNext, 32),
      OFF(CMPIEnumerationFT, toArray, 40),
      SIZE(CMPIEnumerationFT, 48),

      OFF(CMPIErrorFT, getErrorType, 24),
      OFF(CMPIErrorFT, getMessage, 56),
      OFF(CMPIErrorFT, getCIMStatusCode, 120),
      OFF(CMPIErrorFT, getMessageArguments, 136),
      OFF(CMPIErrorFT, setErrorType, 144),
      OFF(CMPIErrorFT, setMessageArguments, 208),
      SIZE(CMPIErrorFT, 216),

      OFF(CMPISelectExpFT, evaluate, 24),
      OFF(CMPISelectExpFT, evaluateUsingAccessor, 56),
      SIZE(CMPISelectExpFT, 64),
  };
  checkAll(rows, std::size(rows));
}

TEST(CmpiAbi, ManagementInstrumentTables) {
  const Expect rows[] = {
      OFF(CMPIInstanceMIFT, ftVersion, 0),
      OFF(CMPIInstanceMIFT, miVersion, 4),
      OFF(CMPIInstanceMIFT, miName, 8),
      OFF(CMPIInstanceMIFT, cleanup, 16),
      OFF(CMPIInstanceMIFT, enumerateInstanceNames, 24),
      OFF(CMPIInstanceMIFT, enumerateInstances, 32),
      OFF(CMPIInstanceMIFT, getInstance, 40),
      OFF(CMPIInstanceMIFT, createInstance, 48),
      OFF(CMPIInstanceMIFT, modifyInstance, 56),
      OFF(CMPIInstanceMIFT, deleteInstance, 64),
      OFF(CMPIInstanceMIFT, execQuery, 72),
      SIZE(CMPIInstanceMIFT, 80),

      OFF(CMPIMethodMIFT, miName, 8),
      OFF(CMPIMethodMIFT, cleanup, 16),
      OFF(CMPIMethodMIFT, invokeMethod, 24),
      SIZE(CMPIMethodMIFT, 32),

      OFF(CMPIAssociationMIFT, associators, 24),
      OFF(CMPIAssociationMIFT, associatorNames, 32),
      OFF(CMPIAssociationMIFT, references, 40),
      OFF(CMPIAssociationMIFT, referenceNames, 48),
      SIZE(CMPIAssociationMIFT, 56),

      OFF(CMPIPropertyMIFT, setProperty, 24),
      OFF(CMPIPropertyMIFT, getProperty, 32),
      OFF(CMPIPropertyMIFT, setPropertyWithOrigin, 40),

      OFF(CMPIIndicationMIFT, ftVersion, 0),
      OFF(CMPIIndicationMIFT, miVersion, 4),
      OFF(CMPIIndicationMIFT, miName, 8),
      OFF(CMPIIndicationMIFT, cleanup, 16),
      OFF(CMPIIndicationMIFT, authorizeFilter, 24),
      OFF(CMPIIndicationMIFT, mustPoll, 32),
      OFF(CMPIIndicationMIFT, activateFilter, 40),
      OFF(CMPIIndicationMIFT, deActivateFilter, 48),
      OFF(CMPIIndicationMIFT, enableIndications, 56),
      OFF(CMPIIndicationMIFT, disableIndications, 64),
      SIZE(CMPIIndicationMIFT, 72),
  };
  checkAll(rows, std::size(rows));
}

// The indication MI's entries take what CMPI 2.0 gives them, in its order:
// the filter, the class name and path, then the owner (authorizeFilter) or
// whether it is the first or last activation (a CMPIBoolean).
using IndicationFilterCall = CMPIStatus (*)(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*,
                                            const char*, const CMPIObjectPath*);
using IndicationActivationCall = CMPIStatus (*)(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*,
                                                const char*, const CMPIObjectPath*, CMPIBoolean);
static_assert(std::is_same<decltype(CMPIIndicationMIFT::cleanup),
                           CMPIStatus (*)(CMPIIndicationMI*, const CMPIContext*, CMPIBoolean)>::value,
              "cleanup");
static_assert(std::is_same<decltype(CMPIIndicationMIFT::authorizeFilter),
                           CMPIStatus (*)(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*,
                                          const char*, const CMPIObjectPath*, const char*)>::value,
              "authorizeFilter");
static_assert(std::is_same<decltype(CMPIIndicationMIFT::mustPoll), IndicationFilterCall>::value, "mustPoll");
static_assert(std::is_same<decltype(CMPIIndicationMIFT::activateFilter), IndicationActivationCall>::value,
              "activateFilter");
static_assert(std::is_same<decltype(CMPIIndicationMIFT::deActivateFilter), IndicationActivationCall>::value,
              "deActivateFilter");
static_assert(std::is_same<decltype(CMPIIndicationMIFT::enableIndications),
                           CMPIStatus (*)(CMPIIndicationMI*, const CMPIContext*)>::value,
              "enableIndications");
static_assert(std::is_same<CMPIBoolean, unsigned char>::value, "CMPIBoolean is one byte");

// A C compiler must lay the same structures out identically.
TEST(CmpiAbi, PlainCAgreesWithCxx) {
  const std::map<std::string, std::size_t> cxx = {
      {"sizeof CMPIValue", sizeof(CMPIValue)},
      {"sizeof CMPIData", sizeof(CMPIData)},
      {"sizeof CMPIStatus", sizeof(CMPIStatus)},
      {"sizeof CMPIBroker", sizeof(CMPIBroker)},
      {"sizeof CMPIrc", sizeof(CMPIrc)},
      {"CMPIData.value", offsetof(CMPIData, value)},
      {"CMPIStatus.msg", offsetof(CMPIStatus, msg)},
      {"CMPIBrokerFT.getProperty", offsetof(CMPIBrokerFT, getProperty)},
      {"CMPIBrokerEncFT.getMessage2", offsetof(CMPIBrokerEncFT, getMessage2)},
      {"CMPIBrokerExtFT.signalCondition", offsetof(CMPIBrokerExtFT, signalCondition)},
      {"CMPIBrokerMemFT.freeSelectExp", offsetof(CMPIBrokerMemFT, freeSelectExp)},
      {"CMPIInstanceFT.setPropertyWithOrigin", offsetof(CMPIInstanceFT, setPropertyWithOrigin)},
      {"CMPIObjectPathFT.toString", offsetof(CMPIObjectPathFT, toString)},
      {"CMPIInstanceMIFT.execQuery", offsetof(CMPIInstanceMIFT, execQuery)},
      {"CMPIMethodMIFT.invokeMethod", offsetof(CMPIMethodMIFT, invokeMethod)},
      {"CMPIIndicationMIFT.disableIndications", offsetof(CMPIIndicationMIFT, disableIndications)},
      {"CMPIErrorFT.setMessageArguments", offsetof(CMPIErrorFT, setMessageArguments)},
  };
  std::size_t count = 0;
  const ZcmpiLayoutRow* rows = zcmpi_c_layout(&count);
  ASSERT_EQ(count, cxx.size());
  for (std::size_t i = 0; i < count; ++i) {
    auto it = cxx.find(rows[i].what);
    ASSERT_NE(it, cxx.end()) << rows[i].what;
    EXPECT_EQ(rows[i].value, it->second) << rows[i].what;
  }
}

// These texts are matched at run time: context entries are looked up by name, and a broker finds a
// provider's entry point by appending the suffix to its name, so a provider called X exports
// X_Create_InstanceMI. A typing error in one of them would compile and link, and show only as an
// entry or symbol that is not found.
TEST(CmpiAbi, ContextEntryNames) {
  EXPECT_STREQ(CMPIPrincipal, "CMPIPrincipal");
  EXPECT_STREQ(CMPIInvocationFlags, "CMPIInvocationFlags");
  EXPECT_STREQ(CMPIInitNameSpace, "CMPIInitNameSpace");
  EXPECT_STREQ(CMPI_INSTANCE_MI_FACTORY_SUFFIX, "_Create_InstanceMI");
  EXPECT_STREQ(CMPI_METHOD_MI_FACTORY_SUFFIX, "_Create_MethodMI");
}

}  // namespace
