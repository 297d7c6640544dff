/*
 * Implements an in-memory CMPI broker for tests, with the function tables a provider calls and the
 * objects behind them. Each object embeds a C head whose hdl points back to the object and whose
 * ft points to a table defined here, so a table function reaches its data through self. The Broker
 * owns the objects from adopt onwards and keeps them until it goes. Property, key and argument
 * values are stored through Broker::copy, which rebuilds strings, dates, arrays and references as
 * new objects. Factory calls from a provider first ask may_make, where tests inject failures;
 * direct calls to the new_ methods skip that step.
 */
#include "Stub_Broker.h"

#include <strings.h>

#include <cstring>

namespace stub {

namespace {

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }
CMPIStatus fail(CMPIrc rc) { return CMPIStatus{rc, nullptr}; }
// CMPI callers may pass null when they do not want the status, so functions here report through
// this helper instead of writing to rc directly.
void set_rc(CMPIStatus* rc, CMPIrc code) {
  if (rc) *rc = CMPIStatus{code, nullptr};
}

// adopt stored the address of the whole object in hdl, and this reads it back. The cast is
// unchecked, so T must be the type that belongs to the head. The result is writable even from a
// const head, which lets setters with const parameters work.
template <class T, class H>
T* self(const H* head) {
  return static_cast<T*>(head->hdl);
}

// Names match without regard to case, and a null name finds nothing. The result points into the
// list, so it is valid only until the list changes.
const Named_Data* find(const std::vector<Named_Data>& list, const char* name) {
  for (const Named_Data& n : list) {
    if (name && strcasecmp(n.name.c_str(), name) == 0) return &n;
  }
  return nullptr;
}

// An existing name is overwritten in place, which keeps its position and first spelling: after
// "Slot", putting "slot" leaves one entry called Slot with the new data. The name must not be
// null.
void put(std::vector<Named_Data>& list, const char* name, const CMPIData& data) {
  for (Named_Data& n : list) {
    if (strcasecmp(n.name.c_str(), name) == 0) {
      n.data = data;
      return;
    }
  }
  list.push_back(Named_Data{name, data});
}

// The value is zeroed so that a caller who ignores the state reads zero or a null pointer, not
// stray bytes.
CMPIData not_found() {
  CMPIData d;
  d.type = CMPI_null;
  d.state = CMPI_notFound;
  d.value.uint64 = 0;
  return d;
}

// ---- String ----
// Objects live until the broker goes, so releasing early changes nothing.
template <class H>
CMPIStatus release_any(H*) {
  return ok();
}
const char* string_chars(const CMPIString* s, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  // The characters stay inside the String object, so the pointer lasts as long as the text is
  // unchanged and the broker lives.
  return self<String>(s)->text.c_str();
}
CMPIString* string_clone(const CMPIString* s, CMPIStatus* rc) {
  String* x = self<String>(s);
  // The clone goes to the same broker, which frees it later. It does not pass may_make, so an
  // injected failure cannot strike here.
  String* c = x->owner->new_string(x->text.c_str());
  set_rc(rc, c ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return c ? &c->head : nullptr;
}
const CMPIStringFT string_ft = {CMPICurrentVersion, release_any<CMPIString>,
                                string_clone, string_chars};

// ---- DateTime ----
CMPIString* datetime_text(const CMPIDateTime* d, CMPIStatus* rc) {
  DateTime* x = self<DateTime>(d);
  String* s = x->owner->new_string(x->text.c_str());
  set_rc(rc, s ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return s ? &s->head : nullptr;
}
CMPIBoolean datetime_is_interval(const CMPIDateTime* d, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  const std::string& t = self<DateTime>(d)->text;
  // Both kinds of CIM date have 25 characters and differ at index 21: 00000000000500.000000:000
  // has a colon there, while a point in time has a sign for its UTC offset.
  return t.size() == 25 && t[21] == ':';
}
// There is no binary form here, so a caller has to take the date from its text.
CMPIUint64 datetime_binary(const CMPIDateTime*, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return 0;
}
CMPIDateTime* datetime_clone(const CMPIDateTime* d, CMPIStatus* rc) {
  DateTime* x = self<DateTime>(d);
  DateTime* c = x->owner->new_datetime(x->text.c_str());
  set_rc(rc, c ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return c ? &c->head : nullptr;
}
const CMPIDateTimeFT datetime_ft = {CMPICurrentVersion,
                                    release_any<CMPIDateTime>,
                                    datetime_clone, datetime_binary, datetime_text,
                                    datetime_is_interval};

// ---- Array ----
CMPICount array_size(const CMPIArray* a, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  return static_cast<CMPICount>(self<Array>(a)->items.size());
}
CMPIType array_type(const CMPIArray* a, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  return self<Array>(a)->element_type;
}
CMPIData array_get(const CMPIArray* a, CMPICount i, CMPIStatus* rc) {
  Array* x = self<Array>(a);
  // The index is unsigned, so this one bound is enough. An empty array refuses index 0 as well.
  if (i >= x->items.size()) {
    set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
    return not_found();
  }
  set_rc(rc, CMPI_RC_OK);
  return x->items[i];
}
CMPIStatus array_set(CMPIArray* a, CMPICount i, const CMPIValue* v, CMPIType t) {
  Array* x = self<Array>(a);
  if (i >= x->items.size()) return fail(CMPI_RC_ERR_NO_SUCH_PROPERTY);
  // The type must match the elements, with one exception: C characters may go into a string array,
  // because copy turns them into a string.
  if (t != x->element_type && !(t == CMPI_chars && x->element_type == CMPI_string))
    return fail(CMPI_RC_ERR_TYPE_MISMATCH);
  // The element gets its own copy, so the caller can change or drop its value afterwards.
  x->items[i] = x->owner->copy(v, t);
  return ok();
}
// The table is filled by position, so the order must follow the struct. The null sits in the clone
// slot, which must not be called.
const CMPIArrayFT array_ft = {CMPICurrentVersion, release_any<CMPIArray>,
                              nullptr, array_size, array_type, array_get, array_set};

// ---- ObjectPath ----
CMPIString* path_ns(const CMPIObjectPath* op, CMPIStatus* rc) {
  Path* p = self<Path>(op);
  String* s = p->owner->new_string(p->name_space.c_str());
  set_rc(rc, s ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return s ? &s->head : nullptr;
}
CMPIString* path_class(const CMPIObjectPath* op, CMPIStatus* rc) {
  Path* p = self<Path>(op);
  String* s = p->owner->new_string(p->class_name.c_str());
  set_rc(rc, s ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return s ? &s->head : nullptr;
}
// A null namespace is stored as an empty one, since a std::string must not be built from null.
CMPIStatus path_set_ns(CMPIObjectPath* op, const char* ns) {
  self<Path>(op)->name_space = ns ? ns : "";
  return ok();
}
CMPIStatus path_set_class(CMPIObjectPath* op, const char* cn) {
  self<Path>(op)->class_name = cn ? cn : "";
  return ok();
}
CMPIStatus path_add_key(CMPIObjectPath* op, const char* name, const CMPIValue* v, CMPIType t) {
  Path* p = self<Path>(op);
  if (!name) return fail(CMPI_RC_ERR_INVALID_PARAMETER);
  // Going through put means that adding the same key twice leaves one entry with the later value.
  put(p->keys, name, p->owner->copy(v, t));
  return ok();
}
CMPIData path_get_key(const CMPIObjectPath* op, const char* name, CMPIStatus* rc) {
  const Named_Data* n = find(self<Path>(op)->keys, name);
  set_rc(rc, n ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  // The data struct is copied but not what it points to: a string in it is still the object held
  // by the path.
  return n ? n->data : not_found();
}
// Keys are numbered in the order they were first added. The name is optional and comes back as a
// new String; it is left untouched when the index is out of range.
CMPIData path_get_key_at(const CMPIObjectPath* op, CMPICount i, CMPIString** name, CMPIStatus* rc) {
  Path* p = self<Path>(op);
  if (i >= p->keys.size()) {
    set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
    return not_found();
  }
  if (name) {
    String* s = p->owner->new_string(p->keys[i].name.c_str());
    *name = s ? &s->head : nullptr;
  }
  set_rc(rc, CMPI_RC_OK);
  return p->keys[i].data;
}
CMPICount path_key_count(const CMPIObjectPath* op, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  return static_cast<CMPICount>(self<Path>(op)->keys.size());
}
// Only some slots are provided, so the table is zeroed and then filled by name. A slot not listed
// here stays null and must not be called.
CMPIObjectPathFT make_path_ft() {
  CMPIObjectPathFT ft;
  std::memset(&ft, 0, sizeof ft);
  ft.ftVersion = CMPICurrentVersion;
  ft.release = release_any<CMPIObjectPath>;
  ft.setNameSpace = path_set_ns;
  ft.getNameSpace = path_ns;
  ft.setClassName = path_set_class;
  ft.getClassName = path_class;
  ft.addKey = path_add_key;
  ft.getKey = path_get_key;
  ft.getKeyAt = path_get_key_at;
  ft.getKeyCount = path_key_count;
  return ft;
}
const CMPIObjectPathFT path_ft = make_path_ft();

// ---- Instance ----
CMPIData instance_get(const CMPIInstance* ci, const char* name, CMPIStatus* rc) {
  const Named_Data* n = find(self<Instance>(ci)->properties, name);
  set_rc(rc, n ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  return n ? n->data : not_found();
}
CMPIData instance_get_at(const CMPIInstance* ci, CMPICount i, CMPIString** name, CMPIStatus* rc) {
  Instance* x = self<Instance>(ci);
  if (i >= x->properties.size()) {
    set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
    return not_found();
  }
  if (name) {
    String* s = x->owner->new_string(x->properties[i].name.c_str());
    *name = s ? &s->head : nullptr;
  }
  set_rc(rc, CMPI_RC_OK);
  return x->properties[i].data;
}
CMPICount instance_count(const CMPIInstance* ci, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  return static_cast<CMPICount>(self<Instance>(ci)->properties.size());
}
CMPIStatus instance_set(const CMPIInstance* ci, const char* name, const CMPIValue* v, CMPIType t) {
  Instance* x = self<Instance>(ci);
  if (!name) return fail(CMPI_RC_ERR_INVALID_PARAMETER);
  // A null value pointer is still stored, as a property in the null state. The filter is not
  // consulted here, so names outside it are kept too.
  put(x->properties, name, x->owner->copy(v, t));
  return ok();
}
CMPIObjectPath* instance_path(const CMPIInstance* ci, CMPIStatus* rc) {
  Instance* x = self<Instance>(ci);
  // An instance may have been made without a path; asking for it is then a failure with a null
  // result.
  set_rc(rc, x->path ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return x->path ? &x->path->head : nullptr;
}
// Only records the request for tests to read; the third parameter is ignored.
CMPIStatus instance_filter(CMPIInstance* ci, const char** list, const char**) {
  Instance* x = self<Instance>(ci);
  // A list without names still counts as a filter: filtered is true and filter is empty. A null
  // list sets filtered to false and drops earlier names.
  x->filtered = list != nullptr;
  x->filter.clear();
  for (; list && *list; ++list) x->filter.push_back(*list);
  return ok();
}
CMPIInstanceFT make_instance_ft() {
  CMPIInstanceFT ft;
  std::memset(&ft, 0, sizeof ft);
  ft.ftVersion = CMPICurrentVersion;
  ft.release = release_any<CMPIInstance>;
  ft.getProperty = instance_get;
  ft.getPropertyAt = instance_get_at;
  ft.getPropertyCount = instance_count;
  ft.setProperty = instance_set;
  ft.getObjectPath = instance_path;
  ft.setPropertyFilter = instance_filter;
  return ft;
}
const CMPIInstanceFT instance_ft = make_instance_ft();

// ---- Args ----
CMPIStatus args_add(const CMPIArgs* a, const char* name, const CMPIValue* v, CMPIType t) {
  Args* x = self<Args>(a);
  if (!name) return fail(CMPI_RC_ERR_INVALID_PARAMETER);
  put(x->args, name, x->owner->copy(v, t));
  return ok();
}
CMPIData args_get(const CMPIArgs* a, const char* name, CMPIStatus* rc) {
  const Named_Data* n = find(self<Args>(a)->args, name);
  // Arguments report a missing name with NOT_FOUND, whereas properties, keys and context entries
  // use NO_SUCH_PROPERTY.
  set_rc(rc, n ? CMPI_RC_OK : CMPI_RC_ERR_NOT_FOUND);
  return n ? n->data : not_found();
}
CMPIData args_get_at(const CMPIArgs* a, CMPICount i, CMPIString** name, CMPIStatus* rc) {
  Args* x = self<Args>(a);
  if (i >= x->args.size()) {
    set_rc(rc, CMPI_RC_ERR_NOT_FOUND);
    return not_found();
  }
  if (name) {
    String* s = x->owner->new_string(x->args[i].name.c_str());
    *name = s ? &s->head : nullptr;
  }
  set_rc(rc, CMPI_RC_OK);
  return x->args[i].data;
}
CMPICount args_count(const CMPIArgs* a, CMPIStatus* rc) {
  set_rc(rc, CMPI_RC_OK);
  return static_cast<CMPICount>(self<Args>(a)->args.size());
}
const CMPIArgsFT args_ft = {CMPICurrentVersion, release_any<CMPIArgs>,
                            nullptr, args_add, args_get, args_get_at, args_count};

// ---- Result ----
CMPIStatus result_data(const CMPIResult* r, const CMPIValue* v, CMPIType t) {
  Result* x = self<Result>(r);
  // Plain data is copied, so the provider may reuse its value after returning it.
  x->data.push_back(x->owner->copy(v, t));
  return ok();
}
CMPIStatus result_instance(const CMPIResult* r, const CMPIInstance* ci) {
  if (!ci) return fail(CMPI_RC_ERR_INVALID_PARAMETER);
  // The pointer itself is kept, not a copy, so later changes to the instance show in the result.
  // The broker keeps the object alive.
  self<Result>(r)->instances.push_back(self<Instance>(ci));
  return ok();
}
CMPIStatus result_path(const CMPIResult* r, const CMPIObjectPath* op) {
  if (!op) return fail(CMPI_RC_ERR_INVALID_PARAMETER);
  self<Result>(r)->paths.push_back(self<Path>(op));
  return ok();
}
CMPIStatus result_done(const CMPIResult* r) {
  // This is a counter and not a flag, so a test can notice a provider that signals the end twice.
  ++self<Result>(r)->done;
  return ok();
}
const CMPIResultFT result_ft = {CMPICurrentVersion, release_any<CMPIResult>,
                                nullptr, result_data, result_instance, result_path, result_done, nullptr};

// ---- Context ----
CMPIData context_get(const CMPIContext* c, const char* name, CMPIStatus* rc) {
  const Named_Data* n = find(self<Context>(c)->entries, name);
  set_rc(rc, n ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  return n ? n->data : not_found();
}
CMPIStatus context_add(const CMPIContext* c, const char* name, const CMPIValue* v, CMPIType t) {
  Context* x = self<Context>(c);
  put(x->entries, name, x->owner->copy(v, t));
  return ok();
}
// The null slots are the clone and the access by index and count; entries can be added and read by
// name only.
const CMPIContextFT context_ft = {CMPICurrentVersion, release_any<CMPIContext>,
                                  nullptr, context_get, nullptr, nullptr, context_add};

// ---- Broker factories ----
Broker* broker_of(const CMPIBroker* mb) { return static_cast<Broker*>(mb->hdl); }

CMPIString* b_new_string(const CMPIBroker* mb, const char* text, CMPIStatus* rc) {
  // Permission comes first, so a refused call creates nothing and is not counted in made. The
  // other factories follow the same order.
  String* s = broker_of(mb)->may_make() ? broker_of(mb)->new_string(text) : nullptr;
  set_rc(rc, s ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return s ? &s->head : nullptr;
}
CMPIObjectPath* b_new_path(const CMPIBroker* mb, const char* ns, const char* cn, CMPIStatus* rc) {
  Path* p = broker_of(mb)->may_make() ? broker_of(mb)->new_path(ns, cn) : nullptr;
  set_rc(rc, p ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return p ? &p->head : nullptr;
}
CMPIInstance* b_new_instance(const CMPIBroker* mb, const CMPIObjectPath* op, CMPIStatus* rc) {
  // A null path is allowed and gives an instance without one. A refused call does not look at the
  // path at all.
  Instance* i = broker_of(mb)->may_make() ? broker_of(mb)->new_instance(op ? self<Path>(op) : nullptr) : nullptr;
  set_rc(rc, i ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return i ? &i->head : nullptr;
}
CMPIArgs* b_new_args(const CMPIBroker* mb, CMPIStatus* rc) {
  Args* a = broker_of(mb)->may_make() ? broker_of(mb)->new_args() : nullptr;
  set_rc(rc, a ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return a ? &a->head : nullptr;
}
CMPIArray* b_new_array(const CMPIBroker* mb, CMPICount n, CMPIType type, CMPIStatus* rc) {
  Array* a = broker_of(mb)->may_make() ? broker_of(mb)->new_array(type) : nullptr;
  // The array gets its full length at once, filled with nulls, because array_set never grows it:
  // with n of 3, indexes 0 to 2 can be set.
  if (a) a->items.assign(n, CMPIData{type, CMPI_nullValue, {}});
  set_rc(rc, a ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
  return a ? &a->head : nullptr;
}
CMPIDateTime* b_new_datetime_chars(const CMPIBroker* mb, const char* text, CMPIStatus* rc) {
  // The text is checked before may_make, so a null or wrongly sized text does not use up a
  // permitted call. Only the length is checked, not the digits.
  DateTime* d = (text && std::strlen(text) == 25 && broker_of(mb)->may_make()) ? broker_of(mb)->new_datetime(text) : nullptr;
  // A refusal by may_make gives the same code as an unusable text here.
  set_rc(rc, d ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_PARAMETER);
  return d ? &d->head : nullptr;
}

}  // namespace

// Lets a test look up a key without going through the C table. Null means the key is absent; a key
// set to null still gives a pointer, with the null state in its data.
const CMPIData* Path::key(const std::string& n) const {
  const Named_Data* d = find(keys, n.c_str());
  return d ? &d->data : nullptr;
}
const CMPIData* Instance::property(const std::string& n) const {
  const Named_Data* d = find(properties, n.c_str());
  return d ? &d->data : nullptr;
}
const CMPIData* Args::arg(const std::string& n) const {
  const Named_Data* d = find(args, n.c_str());
  return d ? &d->data : nullptr;
}

Broker::Broker() {
  // Slots that are not filled below stay null, so the services behind them are not available from
  // this broker.
  std::memset(&m_bft, 0, sizeof m_bft);
  std::memset(&m_eft, 0, sizeof m_eft);
  std::memset(&m_xft, 0, sizeof m_xft);
  std::memset(&m_mft, 0, sizeof m_mft);
  m_bft.brokerName = "stub";
  m_bft.brokerVersion = CMPICurrentVersion;
  m_eft.ftVersion = CMPICurrentVersion;
  m_eft.newString = b_new_string;
  m_eft.newObjectPath = b_new_path;
  m_eft.newInstance = b_new_instance;
  m_eft.newArgs = b_new_args;
  m_eft.newArray = b_new_array;
  m_eft.newDateTimeFromChars = b_new_datetime_chars;
  // The C broker points into this very object, so a Broker must stay at one address for as long as
  // a provider uses it.
  m_broker.hdl = this;
  m_broker.bft = &m_bft;
  m_broker.eft = &m_eft;
  m_broker.xft = &m_xft;
  m_broker.mft = &m_mft;
}

// Only the factories of the broker table may fail: those are what a provider
// calls, and what the tests make fail.
bool Broker::may_make() {
  // The lock keeps fail_after and made consistent when several threads make objects.
  std::lock_guard<std::mutex> lock(m_mutex);
  // Zero refuses, a positive number is how many calls may still succeed, and a negative one sets
  // no limit. With 2, two calls pass and lower it to 1 and 0; the third and later ones fail.
  if (fail_after == 0) return false;
  if (fail_after > 0) --fail_after;
  ++made;
  return true;
}

// Sets the links that self and the cloning functions depend on, then takes ownership. It must run
// before the object's head is given to anyone.
template <class T>
T* Broker::adopt(std::unique_ptr<T> object) {
  // The raw pointer is taken first, because object is empty after the move. The object stays at
  // its heap address however the list grows.
  T* p = object.get();
  p->owner = this;
  p->head.hdl = p;
  // The mutex is not recursive, so no caller may hold it here. may_make has released it by the
  // time a factory gets this far.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_objects.push_back(std::move(object));
  return p;
}

String* Broker::new_string(const char* text) {
  String* s = adopt(std::make_unique<String>());
  s->head.ft = &string_ft;
  s->text = text ? text : "";
  return s;
}

DateTime* Broker::new_datetime(const char* text) {
  DateTime* d = adopt(std::make_unique<DateTime>());
  d->head.ft = &datetime_ft;
  d->text = text ? text : "";
  return d;
}

Array* Broker::new_array(CMPIType element_type) {
  Array* a = adopt(std::make_unique<Array>());
  a->head.ft = &array_ft;
  // Values of type CMPI_chars are stored as strings by copy, so the array is declared with the
  // type its elements will have.
  a->element_type = element_type == CMPI_chars ? CMPI_string : element_type;
  return a;
}

Path* Broker::new_path(const char* ns, const char* class_name) {
  Path* p = adopt(std::make_unique<Path>());
  p->head.ft = &path_ft;
  p->name_space = ns ? ns : "";
  p->class_name = class_name ? class_name : "";
  return p;
}

Instance* Broker::new_instance(const Path* path) {
  Instance* i = adopt(std::make_unique<Instance>());
  i->head.ft = &instance_ft;
  // The path is shared and not copied, so later changes to it show through the instance. The cast
  // is needed because getObjectPath returns a writable path.
  i->path = const_cast<Path*>(path);
  return i;
}

Args* Broker::new_args() {
  Args* a = adopt(std::make_unique<Args>());
  a->head.ft = &args_ft;
  return a;
}

Result* Broker::new_result() {
  Result* r = adopt(std::make_unique<Result>());
  r->head.ft = &result_ft;
  return r;
}

Context* Broker::new_context() {
  Context* c = adopt(std::make_unique<Context>());
  c->head.ft = &context_ft;
  return c;
}

// Makes a deep copy whose strings, dates, arrays and references are new objects of this broker. It
// calls the new_ methods directly, so storing a value neither uses up fail_after nor adds to made.
CMPIData Broker::copy(const CMPIValue* v, CMPIType t) {
  CMPIData d;
  d.type = t == CMPI_chars ? CMPI_string : t;
  d.state = CMPI_goodValue;
  d.value.uint64 = 0;
  // A missing value becomes a null that keeps its type: a null pointer with CMPI_string gives a
  // string in the null state.
  if (!v) {
    d.state = CMPI_nullValue;
    return d;
  }
  // The array bit is tested before the switch, because an array type combines it with the element
  // type and would match none of the cases there.
  if (t & CMPI_ARRAY) {
    const Array* from = v->array ? self<Array>(v->array) : nullptr;
    if (!from) {
      d.state = CMPI_nullValue;
      return d;
    }
    Array* to = new_array(from->element_type);
    for (const CMPIData& e : from->items) {
      // A null element is taken over as it is, since its value has nothing to follow. Other
      // elements are copied again, so each string gets its own object.
      to->items.push_back(e.state & CMPI_nullValue ? e : copy(&e.value, e.type));
    }
    // The element type comes from the source array itself and not from t, so the result describes
    // what the array really holds.
    d.type = static_cast<CMPIType>(CMPI_ARRAY | to->element_type);
    d.value.array = &to->head;
    return d;
  }
  switch (t) {
    case CMPI_chars:
      // As brokers take it from CMSetProperty(ci, "Name", "text", CMPI_chars):
      // the value pointer is the C string itself.
      d.value.string = &new_string(reinterpret_cast<const char*>(v))->head;
      break;
    case CMPI_string:
      // A null inside the value counts as null too, just like a null value pointer.
      if (!v->string) { d.state = CMPI_nullValue; break; }
      d.value.string = &new_string(self<String>(v->string)->text.c_str())->head;
      break;
    case CMPI_dateTime:
      if (!v->dateTime) { d.state = CMPI_nullValue; break; }
      d.value.dateTime = &new_datetime(self<DateTime>(v->dateTime)->text.c_str())->head;
      break;
    case CMPI_ref: {
      if (!v->ref) { d.state = CMPI_nullValue; break; }
      // The path is rebuilt from its namespace, class and keys. Key values go through copy again,
      // so a reference used as a key is rebuilt in turn.
      const Path* from = self<Path>(v->ref);
      Path* to = new_path(from->name_space.c_str(), from->class_name.c_str());
      for (const Named_Data& k : from->keys) to->keys.push_back(Named_Data{k.name, copy(&k.data.value, k.data.type)});
      d.value.ref = &to->head;
      break;
    }
    // The remaining types are copied as raw bits, which is enough for numbers and booleans because
    // they live in the value itself.
    default:
      d.value = *v;
      break;
  }
  return d;
}

CMPIData Broker::string_data(const char* text) {
  CMPIValue v;
  v.string = &new_string(text)->head;
  CMPIData d{CMPI_string, CMPI_goodValue, v};
  return d;
}

CMPIData Broker::chars_data(const char* text) {
  CMPIValue v;
  // The text pointer sits in value.chars, unlike in copy, where the value pointer itself is the
  // text. Nothing is duplicated, so the text must outlive the data.
  v.chars = const_cast<char*>(text);
  return CMPIData{CMPI_chars, CMPI_goodValue, v};
}

CMPIData Broker::datetime_data(const char* text) {
  CMPIValue v;
  // The length is not checked here, unlike in the factory a provider calls, so a test can build a
  // date with malformed text.
  v.dateTime = &new_datetime(text)->head;
  return CMPIData{CMPI_dateTime, CMPI_goodValue, v};
}

CMPIData Broker::null_data(CMPIType type) {
  CMPIValue v;
  v.uint64 = 0;
  return CMPIData{type, CMPI_nullValue, v};
}

std::string Broker::text_of(const CMPIData& data) {
  // The state is checked first, because a null has no object to read. Data of type CMPI_chars ends
  // as "(not text)", since only broker strings and dates are followed.
  if (data.state & CMPI_nullValue) return "(null)";
  if (data.type == CMPI_string && data.value.string) return self<String>(data.value.string)->text;
  if (data.type == CMPI_dateTime && data.value.dateTime) return self<DateTime>(data.value.dateTime)->text;
  return "(not text)";
}

}  // namespace stub
