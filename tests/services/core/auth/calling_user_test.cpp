/*
 * Runs principalOf against a hand-built CMPI context whose function tables are made here instead
 * of by a broker. A lookup goes through the context's table to fakeGetEntry, which finds its
 * fixture through hdl and returns the prepared data; a string value leads on through a second
 * table to fakeCharPtr. The case table varies status, type, state and characters, and an answer
 * that cannot be used is expected to give an empty name.
 */
#include "CallingUser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A context with one answer to every lookup, and a string object whose
// characters may be missing, as sfcb's are with authentication off.
struct FakeString {
  // The object handed to the code under test. Its hdl must point back at this struct, because
  // fakeCharPtr reaches chars and rc through it alone.
  CMPIString string;
  const char* chars;
  CMPIrc rc;
};

const char* fakeCharPtr(const CMPIString* s, CMPIStatus* rc) {
  const FakeString* fake = static_cast<const FakeString*>(s->hdl);
  // The characters are returned even with a failing status, so "characters refused" passes only if
  // the caller heeds the status and not just the pointer.
  if (rc != nullptr) *rc = {fake->rc, nullptr};
  return fake->chars;
}

CMPIStringFT makeStringFT() {
  CMPIStringFT ft;
  // Entries not set below stay null, so in these tests principalOf can call nothing of a string
  // but getCharPtr.
  std::memset(&ft, 0, sizeof ft);
  ft.ftVersion = 200;
  ft.getCharPtr = fakeCharPtr;
  return ft;
}
const CMPIStringFT kStringFT = makeStringFT();

struct FakeContext {
  CMPIContext context;
  CMPIData data;
  CMPIrc rc;
  std::string asked;
};

CMPIData fakeGetEntry(const CMPIContext* ctx, const char* name, CMPIStatus* rc) {
  FakeContext* fake = static_cast<FakeContext*>(ctx->hdl);
  fake->asked = name;
  if (rc != nullptr) *rc = {fake->rc, nullptr};
  return fake->data;
}

CMPIContextFT makeContextFT() {
  CMPIContextFT ft;
  std::memset(&ft, 0, sizeof ft);
  ft.ftVersion = 200;
  ft.getEntry = fakeGetEntry;
  return ft;
}
const CMPIContextFT kContextFT = makeContextFT();

}  // namespace

TEST(CallingUser, NoContextMeansNoUser) { EXPECT_EQ(cimple::principalOf(nullptr), ""); }

TEST(CallingUser, ReadsThePrincipalEntryInEveryForm) {
  struct Case {
    const char* what;
    CMPIrc rc;
    CMPIType type;
    CMPIValueState state;
    bool hasString;  // CMPI_string: a string object is there
    const char* chars;
    CMPIrc charsRc;
    const char* user;
  };
  const Case cases[] = {
      {"a string", CMPI_RC_OK, CMPI_string, 0, true, "alice", CMPI_RC_OK, "alice"},
      {"plain characters", CMPI_RC_OK, CMPI_chars, 0, false, "bob", CMPI_RC_OK, "bob"},
      {"lookup failed", CMPI_RC_ERR_NOT_FOUND, CMPI_string, 0, true, "alice", CMPI_RC_OK, ""},
      {"null value", CMPI_RC_OK, CMPI_string, CMPI_nullValue, true, "alice", CMPI_RC_OK, ""},
      {"not a string", CMPI_RC_OK, CMPI_uint32, 0, false, nullptr, CMPI_RC_OK, ""},
      {"no string object", CMPI_RC_OK, CMPI_string, 0, false, nullptr, CMPI_RC_OK, ""},
      {"string without characters", CMPI_RC_OK, CMPI_string, 0, true, nullptr, CMPI_RC_OK, ""},
      {"characters refused", CMPI_RC_OK, CMPI_string, 0, true, "alice", CMPI_RC_ERR_FAILED, ""},
      {"empty string", CMPI_RC_OK, CMPI_string, 0, true, "", CMPI_RC_OK, ""},
  };
  for (const Case& c : cases) {
    FakeString str{{nullptr, &kStringFT}, c.chars, c.charsRc};
    str.string.hdl = &str;
    FakeContext fake;
    fake.context = {&fake, &kContextFT};
    fake.rc = c.rc;
    // The value is a union; clearing it keeps the CMPI_uint32 case from carrying leftover pointer
    // bits.
    std::memset(&fake.data, 0, sizeof fake.data);
    fake.data.type = c.type;
    fake.data.state = c.state;
    if (c.type == CMPI_string) {
      fake.data.value.string = c.hasString ? &str.string : nullptr;
    } else if (c.type == CMPI_chars) {
      fake.data.value.chars = const_cast<char*>(c.chars);
    }
    EXPECT_EQ(cimple::principalOf(&fake.context), c.user) << c.what;
    EXPECT_EQ(fake.asked, "CMPIPrincipal") << c.what;
  }
}
