/*
 * Describes the class ZARN_Authentication and its two static methods to the CIMPLE runtime as
 * constant tables. The class lists its methods as features; each method entry points to its return
 * values and to the class description of its argument record, which in turn lists the arguments
 * and the return value by their offsets in the record. The element counts are written by hand
 * beside the arrays, so an added entry needs its count raised too.
 */
#include "ZARN_Authentication.h"

#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

namespace meta {

// The provider sets 1 before it does anything and 0 only once a token exists, so an exception on
// the way also ends as 1. These texts and the provider have to change together.
static const Meta_Return_Value ZARN_Authentication_CreateSessionToken_returns[] = {
    {0, "Created: Token holds the new token"},
    {1, "Refused: no calling user, or no session could be made; Token is empty"},
};
// Not static, unlike the tables around it: the header declares it extern so that subclasses can
// list this same object. The 2 is the length of the array of return values.
const Meta_Method ZARN_Authentication_CreateSessionToken = {
    {CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC, "CreateSessionToken"},
    &ZARN_Authentication_CreateSessionToken_method::static_meta_class,
    UINT32,
    ZARN_Authentication_CreateSessionToken_returns,
    2};

static const Meta_Return_Value ZARN_Authentication_DeleteSessionToken_returns[] = {
    {0, "Ended"},
    {1, "Not ended: the calling user has no session with that token, or it could not be removed"},
};
const Meta_Method ZARN_Authentication_DeleteSessionToken = {
    {CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC, "DeleteSessionToken"},
    &ZARN_Authentication_DeleteSessionToken_method::static_meta_class,
    UINT32,
    ZARN_Authentication_DeleteSessionToken_returns,
    2};

}  // namespace meta

// ZARN_Authentication_CreateSessionToken_method
static const Meta_Property ZARN_Authentication_CreateSessionToken_method_Token = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN | CIMPLE_FLAG_OUT, "Token"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_Authentication_CreateSessionToken_method, Token),
    nullptr};
static const Meta_Property ZARN_Authentication_CreateSessionToken_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(ZARN_Authentication_CreateSessionToken_method, return_value),
    nullptr};
static const Meta_Feature* const ZARN_Authentication_CreateSessionToken_method_features[] = {
    &ZARN_Authentication_CreateSessionToken_method_Token,
    &ZARN_Authentication_CreateSessionToken_method_return_value,
};
// The first 2 counts the features listed above, and sizeof covers the whole record that their
// offsets point into. The null pointer stands where a derived class names its base.
const Meta_Class ZARN_Authentication_CreateSessionToken_method::static_meta_class = {
    CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC,
    "CreateSessionToken",
    ZARN_Authentication_CreateSessionToken_method_features,
    2,
    sizeof(ZARN_Authentication_CreateSessionToken_method),
    nullptr,
    0,
    &meta::repository};

// ZARN_Authentication_DeleteSessionToken_method
static const Meta_Property ZARN_Authentication_DeleteSessionToken_method_Token = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "Token"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_Authentication_DeleteSessionToken_method, Token),
    nullptr};
// Delete's Token carries only the input flag, in line with the provider's const reference, which
// leaves the return value as the only output. In CreateSessionToken, Token goes both ways.
static const Meta_Property ZARN_Authentication_DeleteSessionToken_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(ZARN_Authentication_DeleteSessionToken_method, return_value),
    nullptr};
static const Meta_Feature* const ZARN_Authentication_DeleteSessionToken_method_features[] = {
    &ZARN_Authentication_DeleteSessionToken_method_Token,
    &ZARN_Authentication_DeleteSessionToken_method_return_value,
};
const Meta_Class ZARN_Authentication_DeleteSessionToken_method::static_meta_class = {
    CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC,
    "DeleteSessionToken",
    ZARN_Authentication_DeleteSessionToken_method_features,
    2,
    sizeof(ZARN_Authentication_DeleteSessionToken_method),
    nullptr,
    0,
    &meta::repository};

// ZARN_Authentication
static const Meta_Feature* const ZARN_Authentication_features[] = {
    &meta::ZARN_Authentication_CreateSessionToken,
    &meta::ZARN_Authentication_DeleteSessionToken,
};
const Meta_Class ZARN_Authentication::static_meta_class = {CIMPLE_FLAG_CLASS,
                                                           "ZARN_Authentication",
                                                           ZARN_Authentication_features,
                                                           2,
                                                           sizeof(ZARN_Authentication),
                                                           nullptr,
                                                           0,
                                                           &meta::repository};

CIMPLE_META_END

}  // namespace cimple
