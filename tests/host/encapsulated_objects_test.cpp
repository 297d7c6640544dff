// The broker's encapsulated data types, called through their CMPI function
// tables exactly as a provider calls them.
#include <gtest/gtest.h>

#include <string>

#include "zarn/host/Broker.h"
#include "zcmpi/cmpi.h"

namespace ZARN {
namespace Host {
namespace {

// Tests create strings, arrays, instances, paths, datetimes and arguments through the broker's
// tables, then call the functions that those objects carry themselves. Results are checked in two
// places: the returned data and the CMPIStatus, for which nullptr is passed where the status does
// not matter. The fixture builds a fresh Broker for each test, so nothing carries over between
// them. str() and path() shorten the two steps that recur most.
class EncapsulatedObjects : public ::testing::Test {
 protected:
  // Both a missing string object and an object without text become "<null>", so a comparison fails
  // readably and no std::string is built from a null pointer.
  std::string str(const CMPIString* s) {
    const char* p = s != nullptr ? s->ft->getCharPtr(s, nullptr) : nullptr;
    return p != nullptr ? p : "<null>";
  }

  // The namespace is fixed, and the path texts expected below contain it. A failure is only
  // recorded, since a function that returns a value cannot use a fatal assertion.
  CMPIObjectPath* path(const char* cls) {
    CMPIStatus rc;
    CMPIObjectPath* op = mb->eft->newObjectPath(mb, "root/cimv2", cls, &rc);
    EXPECT_EQ(rc.rc, CMPI_RC_OK);
    return op;
  }

  Broker broker{{}};
  // Members are initialized in the order they are declared, so broker must stay above mb.
  const CMPIBroker* mb = broker.cmpiBroker();
};

TEST_F(EncapsulatedObjects, StringsCloneAndRelease) {
  CMPIStatus rc;
  CMPIString* s = mb->eft->newString(mb, "hello", &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  CMPIString* copy = s->ft->clone(s, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  // The original is released before the copy is read, so the clone must hold its own text.
  EXPECT_EQ(s->ft->release(s).rc, CMPI_RC_OK);
  EXPECT_EQ(str(copy), "hello");
  EXPECT_EQ(copy->ft->release(copy).rc, CMPI_RC_OK);

  // Null text still gives a string object; only its character pointer is null.
  CMPIString* none = mb->eft->newString(mb, nullptr, &rc);
  EXPECT_EQ(none->ft->getCharPtr(none, nullptr), nullptr);
}

TEST_F(EncapsulatedObjects, ArraysAreTypedAndStartNull) {
  CMPIStatus rc;
  CMPIArray* ar = mb->eft->newArray(mb, 3, CMPI_uint16, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(ar->ft->getSize(ar, nullptr), 3u);
  EXPECT_EQ(ar->ft->getSimpleType(ar, nullptr), CMPI_uint16);
  // Reading an unset element succeeds and reports the array's type. Only the null bit in state
  // tells that there is no value.
  CMPIData d = ar->ft->getElementAt(ar, 1, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(d.type, CMPI_uint16);
  EXPECT_TRUE(d.state & CMPI_nullValue);

  CMPIValue v;
  v.uint16 = 9;
  EXPECT_EQ(ar->ft->setElementAt(ar, 1, &v, CMPI_uint16).rc, CMPI_RC_OK);
  d = ar->ft->getElementAt(ar, 1, nullptr);
  EXPECT_EQ(d.state, CMPI_goodValue);
  EXPECT_EQ(d.value.uint16, 9);

  v.uint32 = 9;
  // The value 9 would fit a uint16, but the declared type has to match and nothing is converted.
  EXPECT_EQ(ar->ft->setElementAt(ar, 0, &v, CMPI_uint32).rc, CMPI_RC_ERR_TYPE_MISMATCH);
  // The type is right here, so only the index can be refused: three elements have indexes 0 to 2.
  EXPECT_EQ(ar->ft->setElementAt(ar, 3, &v, CMPI_uint16).rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  ar->ft->getElementAt(ar, 3, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  // Setting CMPI_null empties an element again.
  EXPECT_EQ(ar->ft->setElementAt(ar, 1, nullptr, CMPI_null).rc, CMPI_RC_OK);
  EXPECT_TRUE(ar->ft->getElementAt(ar, 1, nullptr).state & CMPI_nullValue);

  // C text goes into string arrays as strings.
  CMPIArray* names = mb->eft->newArray(mb, 1, CMPI_string, nullptr);
  // With CMPI_chars the value argument is the character pointer itself, cast to the expected type,
  // not a pointer to a CMPIValue that holds it.
  ASSERT_EQ(names->ft->setElementAt(names, 0, reinterpret_cast<const CMPIValue*>("x"), CMPI_chars).rc, CMPI_RC_OK);
  d = names->ft->getElementAt(names, 0, nullptr);
  EXPECT_EQ(d.type, CMPI_string);
  EXPECT_EQ(str(d.value.string), "x");
}

TEST_F(EncapsulatedObjects, InstancePropertiesAndPath) {
  CMPIObjectPath* op = path("Fake_Thing");
  CMPIValue v;
  op->ft->addKey(op, "Id", reinterpret_cast<const CMPIValue*>("old"), CMPI_chars);
  CMPIStatus rc;
  CMPIInstance* inst = mb->eft->newInstance(mb, op, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);

  v.sint8 = -3;
  EXPECT_EQ(inst->ft->setProperty(inst, "Day", &v, CMPI_sint8).rc, CMPI_RC_OK);
  // A null value pointer together with a type sets a typed null, which still counts as a property.
  EXPECT_EQ(inst->ft->setProperty(inst, "Note", nullptr, CMPI_string).rc, CMPI_RC_OK);
  EXPECT_EQ(inst->ft->setProperty(inst, "ID", reinterpret_cast<const CMPIValue*>("new"), CMPI_chars).rc, CMPI_RC_OK);
  // Day, Note and ID make three; the Id key given with the path does not add a fourth.
  EXPECT_EQ(inst->ft->getPropertyCount(inst, nullptr), 3u);

  CMPIData d = inst->ft->getProperty(inst, "day", &rc);  // names ignore case
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(d.type, CMPI_sint8);
  EXPECT_EQ(d.value.sint8, -3);
  d = inst->ft->getProperty(inst, "Note", nullptr);
  EXPECT_EQ(d.type, CMPI_string);
  EXPECT_TRUE(d.state & CMPI_nullValue);
  inst->ft->getProperty(inst, "Nope", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);

  CMPIString* name = nullptr;
  inst->ft->getPropertyAt(inst, 0, &name, &rc);
  EXPECT_EQ(str(name), "Day");
  inst->ft->getPropertyAt(inst, 3, &name, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);

  // The path's key follows the key property.
  CMPIObjectPath* current = inst->ft->getObjectPath(inst, nullptr);
  // The property was set as ID, yet the path keeps its own spelling Id and takes only the new
  // value.
  EXPECT_EQ(str(current->ft->toString(current, nullptr)), "root/cimv2:Fake_Thing.Id=\"new\"");

  // After a filter only listed properties and keys can be set.
  const char* only[] = {"Kept", nullptr};
  const char* keys[] = {"Id", nullptr};
  ASSERT_EQ(inst->ft->setPropertyFilter(inst, only, keys).rc, CMPI_RC_OK);
  v.uint8 = 1;
  // Setting a property the filter leaves out returns OK and stores nothing, so a provider learns
  // of it only by reading the property back.
  EXPECT_EQ(inst->ft->setProperty(inst, "Dropped", &v, CMPI_uint8).rc, CMPI_RC_OK);
  EXPECT_EQ(inst->ft->setProperty(inst, "Kept", &v, CMPI_uint8).rc, CMPI_RC_OK);
  inst->ft->getProperty(inst, "Dropped", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  inst->ft->getProperty(inst, "Kept", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
}

TEST_F(EncapsulatedObjects, ObjectPathKeysAndClones) {
  CMPIObjectPath* op = path("Fake_Thing");
  CMPIValue v;
  v.uint32 = 7;
  op->ft->addKey(op, "Num", &v, CMPI_uint32);
  // The quote inside this value must be escaped in the path text, or it would end the key early.
  op->ft->addKey(op, "Name", reinterpret_cast<const CMPIValue*>("a\"b"), CMPI_chars);
  op->ft->setHostname(op, "box");
  EXPECT_EQ(op->ft->getKeyCount(op, nullptr), 2u);
  CMPIData d = op->ft->getKey(op, "num", nullptr);
  EXPECT_EQ(d.type, CMPI_uint32);
  EXPECT_EQ(d.value.uint32, 7u);
  // Data read from a path carries the key bit in its state, unlike an element set in an array,
  // whose state is plain CMPI_goodValue.
  EXPECT_TRUE(d.state & CMPI_keyValue);
  CMPIStatus rc;
  op->ft->getKey(op, "Other", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  EXPECT_EQ(str(op->ft->toString(op, nullptr)),
            "//box/root/cimv2:Fake_Thing.Num=7,Name=\"a\\\"b\"");

  CMPIObjectPath* copy = op->ft->clone(op, nullptr);
  // Renaming the copy must leave the original's class name alone, which shows that the two share
  // no state.
  copy->ft->setClassName(copy, "Other_Thing");
  EXPECT_EQ(str(op->ft->getClassName(op, nullptr)), "Fake_Thing");
  EXPECT_EQ(str(copy->ft->getClassName(copy, nullptr)), "Other_Thing");
  EXPECT_EQ(copy->ft->release(copy).rc, CMPI_RC_OK);

  EXPECT_TRUE(mb->eft->classPathIsA(mb, op, "fake_thing", nullptr));
  EXPECT_FALSE(mb->eft->classPathIsA(mb, op, "CIM_ManagedElement", nullptr));
}

TEST_F(EncapsulatedObjects, DateTimesFromTextAndBinary) {
  CMPIStatus rc;
  // The offset is in minutes, so 01:30 at +060 is 00:30 UTC: 1800 s after midnight at 1704067200,
  // hence 1704069000. The text form below keeps the offset it was given.
  CMPIDateTime* dt = mb->eft->newDateTimeFromChars(mb, "20240101013000.000000+060", &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(dt->ft->getBinaryFormat(dt, nullptr), 1704069000ull * 1000000);
  EXPECT_FALSE(dt->ft->isInterval(dt, nullptr));
  EXPECT_EQ(str(dt->ft->getStringFormat(dt, nullptr)), "20240101013000.000000+060");

  // The 1 asks for an interval. 300000000 microseconds are 300 s, written as 5 minutes in the
  // hhmmss part.
  dt = mb->eft->newDateTimeFromBinary(mb, 300000000, 1, &rc);
  EXPECT_TRUE(dt->ft->isInterval(dt, nullptr));
  EXPECT_EQ(str(dt->ft->getStringFormat(dt, nullptr)), "00000000000500.000000:000");

  // Bad text gives a null object as well as an error status, and a null pointer is treated the
  // same way.
  EXPECT_EQ(mb->eft->newDateTimeFromChars(mb, "2024", &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(mb->eft->newDateTimeFromChars(mb, nullptr, &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER);

  dt = mb->eft->newDateTime(mb, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  // The bound is in microseconds, so a clock value returned in seconds would fall far below it.
  EXPECT_GT(dt->ft->getBinaryFormat(dt, nullptr), 1704067200ull * 1000000);
}

TEST_F(EncapsulatedObjects, TypeQueriesAndForeignObjects) {
  CMPIString* s = mb->eft->newString(mb, "x", nullptr);
  CMPIArgs* args = mb->eft->newArgs(mb, nullptr);
  CMPIStatus rc;
  EXPECT_EQ(str(mb->eft->getType(mb, s, nullptr)), "CMPIString");
  EXPECT_EQ(str(mb->eft->getType(mb, args, nullptr)), "CMPIArgs");
  EXPECT_TRUE(mb->eft->isOfType(mb, args, "CMPIArgs", nullptr));
  EXPECT_FALSE(mb->eft->isOfType(mb, args, "CMPIString", nullptr));
  EXPECT_EQ(str(mb->eft->toString(mb, s, nullptr)), "x");

  // An object whose table is not this broker's is refused, not read.
  CMPIStringFT foreignFT{};
  CMPIString foreign{nullptr, &foreignFT};
  EXPECT_EQ(mb->eft->getType(mb, &foreign, &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_HANDLE);
  CMPIValue v;
  v.string = &foreign;
  // A valid type does not help if the object inside the value is foreign; CMPI_ptr is refused for
  // the type itself.
  EXPECT_EQ(args->ft->addArg(args, "S", &v, CMPI_string).rc, CMPI_RC_ERR_INVALID_HANDLE);
  EXPECT_EQ(args->ft->addArg(args, "P", &v, CMPI_ptr).rc, CMPI_RC_ERR_INVALID_DATA_TYPE);
  // Refused arguments must leave nothing behind, not even a name without a value.
  EXPECT_EQ(args->ft->getArgCount(args, nullptr), 0u);
}

TEST_F(EncapsulatedObjects, MemoryAndMessages) {
  char* text = mb->mft->cmpiStrDup(mb, "abc");
  ASSERT_NE(text, nullptr);
  // The block may move when it grows, so the old pointer is replaced by the result and must not be
  // used again. The contents stay.
  text = static_cast<char*>(mb->mft->cmpiRealloc(mb, text, 64));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abc");
  mb->mft->cmpiFree(mb, text);
  // A block the broker never handed out is ignored, not freed.
  int local = 0;
  mb->mft->cmpiFree(mb, &local);

  // The 2 counts the arguments that follow, each as a type and then its value. The C type passed
  // has to fit the CMPI type named before it, as 3u does for CMPI_uint32. $0 takes the first pair
  // and $1 the second.
  CMPIString* msg = mb->eft->getMessage(mb, "ID1", "job $0 ran $1 times", nullptr, 2, CMPI_chars,
                                        "backup", CMPI_uint32, 3u);
  EXPECT_EQ(str(msg), "job backup ran 3 times");
}

}  // namespace
}  // namespace Host
}  // namespace ZARN
