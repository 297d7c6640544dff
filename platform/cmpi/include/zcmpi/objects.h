/*
 * The encapsulated data types of CMPI 2.0. Each object is a handle plus a
 * pointer to its function table; whoever made the object (the broker, or a
 * provider for its MIs) fills both. The entries of each table are called by
 * position, so their order is the binary interface: append-only, never
 * reorder.
 */
#ifndef ZCMPI_OBJECTS_H
#define ZCMPI_OBJECTS_H

#include "zcmpi/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives C code a uniform way to call methods on opaque objects: every call goes through the
   object's table and passes the object itself first, as in ctx->ft->getEntry(ctx, name, &rc).
   Object paths, arguments and context entries describe a request. Its answers go out through the
   result, closed by returnDone, and what the broker returns to up-calls is read from an
   enumeration. A select expression unfolds step by step into conditions, subconditions and
   predicates. Entries that yield a value report failure through the trailing rc pointer, while the
   others return the CMPIStatus directly. */
typedef struct _CMPIContextFT CMPIContextFT;
typedef struct _CMPIResultFT CMPIResultFT;
typedef struct _CMPIStringFT CMPIStringFT;
typedef struct _CMPIArrayFT CMPIArrayFT;
typedef struct _CMPIInstanceFT CMPIInstanceFT;
typedef struct _CMPIObjectPathFT CMPIObjectPathFT;
typedef struct _CMPIArgsFT CMPIArgsFT;
typedef struct _CMPIDateTimeFT CMPIDateTimeFT;
typedef struct _CMPIEnumerationFT CMPIEnumerationFT;
typedef struct _CMPIErrorFT CMPIErrorFT;
typedef struct _CMPISelectExpFT CMPISelectExpFT;
typedef struct _CMPISelectCondFT CMPISelectCondFT;
typedef struct _CMPISubCondFT CMPISubCondFT;
typedef struct _CMPIPredicateFT CMPIPredicateFT;

/* ---- Context: named entries of one request ----------------------------- */

struct _CMPIContext {
  /* Meaningful only to the code that made the object. The table functions receive the whole object
     and find their private data through this pointer, so a caller must not read or replace it. */
  void* hdl;
  const CMPIContextFT* ft;
};

struct _CMPIContextFT {
  /* Stands first so that it can be read whatever length the table has. Since tables grow only at
     the end, check it before calling an entry that an older table may lack. */
  int ftVersion;
  CMPIStatus (*release)(CMPIContext* ctx);
  /* A clone is independent of the object it came from, and whoever asked for it must end it with
     release. Objects received during a call are normally reclaimed by the broker, so clone what
     has to outlive that call. */
  CMPIContext* (*clone)(const CMPIContext* ctx, CMPIStatus* rc);
  CMPIData (*getEntry)(const CMPIContext* ctx, const char* name, CMPIStatus* rc);
  /* The index runs from 0 to getEntryCount minus 1. CMPICount is unsigned, so a loop that counts
     down with index >= 0 would never end. The entry's name comes back through the name pointer. */
  CMPIData (*getEntryAt)(const CMPIContext* ctx, CMPICount index, CMPIString** name,
                         CMPIStatus* rc);
  CMPICount (*getEntryCount)(const CMPIContext* ctx, CMPIStatus* rc);
  /* The const covers only the handle structure, not the data behind hdl, which is why an entry
     that adds something can take a const object. The type must match the union member that was
     filled, because the value itself does not record it. */
  CMPIStatus (*addEntry)(const CMPIContext* ctx, const char* name, const CMPIValue* value,
                         const CMPIType type);
};

/* ---- Result: where an MI delivers what a request produced ------------- */

struct _CMPIResult {
  void* hdl;
  const CMPIResultFT* ft;
};

struct _CMPIResultFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIResult* rslt);
  CMPIResult* (*clone)(const CMPIResult* rslt, CMPIStatus* rc);
  /* For values that are neither instances nor object paths, such as a method's return value. The
     type tells the receiver which member of the union to read. */
  CMPIStatus (*returnData)(const CMPIResult* rslt, const CMPIValue* value, const CMPIType type);
  CMPIStatus (*returnInstance)(const CMPIResult* rslt, const CMPIInstance* inst);
  CMPIStatus (*returnObjectPath)(const CMPIResult* rslt, const CMPIObjectPath* ref);
  /* Call this once after the last item has been returned. It marks the end of the delivery, which
     also tells an empty answer from one still under way. */
  CMPIStatus (*returnDone)(const CMPIResult* rslt);
  CMPIStatus (*returnError)(const CMPIResult* rslt, const CMPIError* er);
};

/* ---- String ------------------------------------------------------------- */

struct _CMPIString {
  void* hdl;
  const CMPIStringFT* ft;
};

struct _CMPIStringFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIString* st);
  CMPIString* (*clone)(const CMPIString* st, CMPIStatus* rc);
  /* The text still belongs to the string object: do not free it, and do not use it after the
     string has been released. */
  const char* (*getCharPtr)(const CMPIString* st, CMPIStatus* rc);
};

/* ---- Array -------------------------------------------------------------- */

struct _CMPIArray {
  void* hdl;
  const CMPIArrayFT* ft;
};

struct _CMPIArrayFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIArray* ar);
  CMPIArray* (*clone)(const CMPIArray* ar, CMPIStatus* rc);
  CMPICount (*getSize)(const CMPIArray* ar, CMPIStatus* rc);
  /* Yields the element type without the array bit. For an array of CMPI_uint32 that is (8 + 2) <<
     4 = 160, whereas the array's own type code is 8192 + 160 = 8352. */
  CMPIType (*getSimpleType)(const CMPIArray* ar, CMPIStatus* rc);
  CMPIData (*getElementAt)(const CMPIArray* ar, CMPICount index, CMPIStatus* rc);
  /* Replaces an element at an existing position. No entry of this table appends or resizes, so the
     size has to be right when the array is created. */
  CMPIStatus (*setElementAt)(CMPIArray* ar, CMPICount index, const CMPIValue* value,
                             CMPIType type);
};

/* ---- Instance ----------------------------------------------------------- */

struct _CMPIInstance {
  void* hdl;
  const CMPIInstanceFT* ft;
};

struct _CMPIInstanceFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIInstance* inst);
  CMPIInstance* (*clone)(const CMPIInstance* inst, CMPIStatus* rc);
  /* Look at rc and at the state of the returned item before using its value. State is made of
     bits: a key may carry CMPI_keyValue (0x200) and still hold a good value, so test for
     CMPI_nullValue (0x100) or CMPI_badValue rather than comparing with CMPI_goodValue. */
  CMPIData (*getProperty)(const CMPIInstance* inst, const char* name, CMPIStatus* rc);
  CMPIData (*getPropertyAt)(const CMPIInstance* inst, CMPICount index, CMPIString** name,
                            CMPIStatus* rc);
  CMPICount (*getPropertyCount)(const CMPIInstance* inst, CMPIStatus* rc);
  CMPIStatus (*setProperty)(const CMPIInstance* inst, const char* name, const CMPIValue* value,
                            CMPIType type);
  CMPIObjectPath* (*getObjectPath)(const CMPIInstance* inst, CMPIStatus* rc);
  /* Both lists are arrays of names without a count, so each must end with a null pointer. Set the
     filter before the properties, so that those outside the list can be dropped as they are set;
     the keys list names the key properties, which stay regardless. */
  CMPIStatus (*setPropertyFilter)(CMPIInstance* inst, const char** propertyList,
                                  const char** keys);
  CMPIStatus (*setObjectPath)(CMPIInstance* inst, const CMPIObjectPath* op);
  CMPIStatus (*setPropertyWithOrigin)(const CMPIInstance* inst, const char* name,
                                      const CMPIValue* value, const CMPIType type,
                                      const char* origin);
};

/* ---- Object path -------------------------------------------------------- */

struct _CMPIObjectPath {
  void* hdl;
  const CMPIObjectPathFT* ft;
};

struct _CMPIObjectPathFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIObjectPath* op);
  CMPIObjectPath* (*clone)(const CMPIObjectPath* op, CMPIStatus* rc);
  CMPIStatus (*setNameSpace)(CMPIObjectPath* op, const char* ns);
  CMPIString* (*getNameSpace)(const CMPIObjectPath* op, CMPIStatus* rc);
  CMPIStatus (*setHostname)(CMPIObjectPath* op, const char* hn);
  CMPIString* (*getHostname)(const CMPIObjectPath* op, CMPIStatus* rc);
  CMPIStatus (*setClassName)(CMPIObjectPath* op, const char* cn);
  CMPIString* (*getClassName)(const CMPIObjectPath* op, CMPIStatus* rc);
  CMPIStatus (*addKey)(CMPIObjectPath* op, const char* name, const CMPIValue* value,
                       const CMPIType type);
  /* The type may differ from the one the class declares. A broker that parsed the path from text
     reports integer keys as CMPI_sint64, so a uint32 key of 7 can arrive as sint64 7; switch on
     the item's type before reading the union. */
  CMPIData (*getKey)(const CMPIObjectPath* op, const char* name, CMPIStatus* rc);
  CMPIData (*getKeyAt)(const CMPIObjectPath* op, CMPICount index, CMPIString** name,
                       CMPIStatus* rc);
  CMPICount (*getKeyCount)(const CMPIObjectPath* op, CMPIStatus* rc);
  CMPIStatus (*setNameSpaceFromObjectPath)(CMPIObjectPath* op, const CMPIObjectPath* src);
  CMPIStatus (*setHostAndNameSpaceFromObjectPath)(CMPIObjectPath* op, const CMPIObjectPath* src);
  /* This and the three entries after it read schema information rather than data of the path. A
     broker announces support for qualifiers with the CMPI_MB_Supports_Qualifier bit of its
     capabilities. */
  CMPIData (*getClassQualifier)(const CMPIObjectPath* op, const char* qName, CMPIStatus* rc);
  CMPIData (*getPropertyQualifier)(const CMPIObjectPath* op, const char* pName,
                                   const char* qName, CMPIStatus* rc);
  CMPIData (*getMethodQualifier)(const CMPIObjectPath* op, const char* methodName,
                                 const char* qName, CMPIStatus* rc);
  CMPIData (*getParameterQualifier)(const CMPIObjectPath* op, const char* mName,
                                    const char* pName, const char* qName, CMPIStatus* rc);
  CMPIString* (*toString)(const CMPIObjectPath* op, CMPIStatus* rc);
};

/* ---- Method arguments ---------------------------------------------------- */

struct _CMPIArgs {
  void* hdl;
  const CMPIArgsFT* ft;
};

struct _CMPIArgsFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIArgs* as);
  CMPIArgs* (*clone)(const CMPIArgs* as, CMPIStatus* rc);
  CMPIStatus (*addArg)(const CMPIArgs* as, const char* name, const CMPIValue* value,
                       const CMPIType type);
  CMPIData (*getArg)(const CMPIArgs* as, const char* name, CMPIStatus* rc);
  CMPIData (*getArgAt)(const CMPIArgs* as, CMPICount index, CMPIString** name, CMPIStatus* rc);
  CMPICount (*getArgCount)(const CMPIArgs* as, CMPIStatus* rc);
};

/* ---- Date and time -------------------------------------------------------- */

struct _CMPIDateTime {
  void* hdl;
  const CMPIDateTimeFT* ft;
};

struct _CMPIDateTimeFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIDateTime* dt);
  CMPIDateTime* (*clone)(const CMPIDateTime* dt, CMPIStatus* rc);
  /* Microseconds since the epoch (UTC), or the length of an interval. */
  CMPIUint64 (*getBinaryFormat)(const CMPIDateTime* dt, CMPIStatus* rc);
  /* The 25-character CIM datetime text. */
  CMPIString* (*getStringFormat)(const CMPIDateTime* dt, CMPIStatus* rc);
  /* Needed to interpret the binary format: 60000000 is either one minute after the epoch or a
     length of one minute, and the number alone does not say which. */
  CMPIBoolean (*isInterval)(const CMPIDateTime* dt, CMPIStatus* rc);
};

/* ---- Enumeration (results of the broker's up-calls) --------------------- */

struct _CMPIEnumeration {
  void* hdl;
  const CMPIEnumerationFT* ft;
};

struct _CMPIEnumerationFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIEnumeration* en);
  CMPIEnumeration* (*clone)(const CMPIEnumeration* en, CMPIStatus* rc);
  /* Moves the enumeration forward although it takes a const pointer, because the position is kept
     behind hdl. Ask hasNext before each call; the table offers no way to rewind. */
  CMPIData (*getNext)(const CMPIEnumeration* en, CMPIStatus* rc);
  CMPIBoolean (*hasNext)(const CMPIEnumeration* en, CMPIStatus* rc);
  CMPIArray* (*toArray)(const CMPIEnumeration* en, CMPIStatus* rc);
};

/* ---- Extended error --------------------------------------------------------- */

struct _CMPIError {
  void* hdl;
  const CMPIErrorFT* ft;
};

struct _CMPIErrorFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIError* er);
  CMPIError* (*clone)(const CMPIError* er, CMPIStatus* rc);
  CMPIErrorType (*getErrorType)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getOtherErrorType)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getOwningEntity)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getMessageID)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getMessage)(const CMPIError* er, CMPIStatus* rc);
  CMPIErrorSeverity (*getPerceivedSeverity)(const CMPIError* er, CMPIStatus* rc);
  /* May hold numbers that have no enumerator in CMPIErrorProbableCause, so a switch over it needs
     a default branch. */
  CMPIErrorProbableCause (*getProbableCause)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getProbableCauseDescription)(const CMPIError* er, CMPIStatus* rc);
  CMPIArray* (*getRecommendedActions)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getErrorSource)(const CMPIError* er, CMPIStatus* rc);
  CMPIErrorSrcFormat (*getErrorSourceFormat)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getOtherErrorSourceFormat)(const CMPIError* er, CMPIStatus* rc);
  CMPIrc (*getCIMStatusCode)(const CMPIError* er, CMPIStatus* rc);
  CMPIString* (*getCIMStatusCodeDescription)(const CMPIError* er, CMPIStatus* rc);
  CMPIArray* (*getMessageArguments)(const CMPIError* er, CMPIStatus* rc);
  /* The setters cover only part of the error. Owning entity, message ID, message, severity,
     probable cause and CIM status code have getters but no setter here, so they must be supplied
     when the error is created. */
  CMPIStatus (*setErrorType)(CMPIError* er, const CMPIErrorType et);
  CMPIStatus (*setOtherErrorType)(CMPIError* er, const char* oet);
  CMPIStatus (*setProbableCauseDescription)(CMPIError* er, const char* pcd);
  CMPIStatus (*setRecommendedActions)(CMPIError* er, const CMPIArray* ra);
  CMPIStatus (*setErrorSource)(CMPIError* er, const char* es);
  CMPIStatus (*setErrorSourceFormat)(CMPIError* er, const CMPIErrorSrcFormat esf);
  CMPIStatus (*setOtherErrorSourceFormat)(CMPIError* er, const char* oesf);
  CMPIStatus (*setCIMStatusCodeDescription)(CMPIError* er, const char* cd);
  CMPIStatus (*setMessageArguments)(CMPIError* er, CMPIArray* values);
};

/* ---- Queries: select expressions and their normal forms ------------------ */

struct _CMPISelectExp {
  void* hdl;
  const CMPISelectExpFT* ft;
};

struct _CMPISelectExpFT {
  int ftVersion;
  CMPIStatus (*release)(CMPISelectExp* se);
  CMPISelectExp* (*clone)(const CMPISelectExp* se, CMPIStatus* rc);
  CMPIBoolean (*evaluate)(const CMPISelectExp* se, const CMPIInstance* inst, CMPIStatus* rc);
  CMPIString* (*getString)(const CMPISelectExp* se, CMPIStatus* rc);
  /* A disjunction of conjunctions: it holds when all predicates of at least one subcondition hold.
     The query a AND (b OR c) becomes the two subconditions (a, b) and (a, c). */
  CMPISelectCond* (*getDOC)(const CMPISelectExp* se, CMPIStatus* rc);
  /* A conjunction of disjunctions: every subcondition needs at least one predicate that holds. The
     same query becomes (a) and (b, c). */
  CMPISelectCond* (*getCOD)(const CMPISelectExp* se, CMPIStatus* rc);
  /* Tests the expression without an instance. The accessor is called with a property name and
     returns its value as CMPIData, and parm is handed through to it unchanged to carry the
     caller's own context. */
  CMPIBoolean (*evaluateUsingAccessor)(const CMPISelectExp* se, CMPIAccessor* accessor,
                                       void* parm, CMPIStatus* rc);
};

struct _CMPISelectCond {
  void* hdl;
  const CMPISelectCondFT* ft;
};

struct _CMPISelectCondFT {
  int ftVersion;
  CMPIStatus (*release)(CMPISelectCond* sc);
  CMPISelectCond* (*clone)(const CMPISelectCond* sc, CMPIStatus* rc);
  /* Returns the number of subconditions and stores CMPI_COND_DOC (0) or CMPI_COND_COD (1) in type.
     The type decides how to combine them, since the subconditions themselves do not tell. */
  CMPICount (*getCountAndType)(const CMPISelectCond* sc, int* type, CMPIStatus* rc);
  CMPISubCond* (*getSubCondAt)(const CMPISelectCond* sc, CMPICount index, CMPIStatus* rc);
};

struct _CMPISubCond {
  void* hdl;
  const CMPISubCondFT* ft;
};

struct _CMPISubCondFT {
  int ftVersion;
  CMPIStatus (*release)(CMPISubCond* sc);
  CMPISubCond* (*clone)(const CMPISubCond* sc, CMPIStatus* rc);
  CMPICount (*getCount)(const CMPISubCond* sc, CMPIStatus* rc);
  CMPIPredicate* (*getPredicateAt)(const CMPISubCond* sc, CMPICount index, CMPIStatus* rc);
  /* Yields a single predicate, so for a range such as a > 1 AND a < 5, where two share a name,
     walk the positions with getPredicateAt instead. */
  CMPIPredicate* (*getPredicate)(const CMPISubCond* sc, const char* name, CMPIStatus* rc);
};

struct _CMPIPredicate {
  void* hdl;
  const CMPIPredicateFT* ft;
};

struct _CMPIPredicateFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIPredicate* pr);
  CMPIPredicate* (*clone)(const CMPIPredicate* pr, CMPIStatus* rc);
  /* Has no rc parameter: the status is the return value and the four parts come back through the
     pointers. Both operands are text, and type tells how to read them, for example
     CMPI_integerString (0x1601) for a number still in text form. */
  CMPIStatus (*getData)(const CMPIPredicate* pr, CMPIType* type, CMPIPredOp* op,
                        CMPIString** lhs, CMPIString** rhs);
  CMPIBoolean (*evaluateUsingAccessor)(const CMPIPredicate* pr, CMPIAccessor* accessor,
                                       void* parm, CMPIStatus* rc);
};

#ifdef __cplusplus
}
#endif

#endif /* ZCMPI_OBJECTS_H */
