/*
 * Reads the runtime file with TinyXML and its job list with json-c, and reports the outcome in a
 * StoreFile. readStore() picks the two properties out of the XML, then readJobList() checks the
 * JSON and collects ids and paths in the same pass. Entries gathered before a misshapen one stay
 * in the result, so the lists are complete only when intact is true.
 */
#include "StoreFile.h"

#include <json-c/json.h>
#include <tinyxml.h>

#include "zarn/InstallRoot.h"

namespace fault_test {

std::string runtimeFilePath() { return ZARN::installPath("var/lib/zarn/core/provider/provider-runtime.xml"); }

namespace {

bool readJobList(const std::string& text, StoreFile& store) {
  json_object* top = json_tokener_parse(text.c_str());
  if (top == nullptr) {
    store.problem = "jobList is not JSON";
    return false;
  }
  bool shaped = false;
  json_object* list = nullptr;
  if (json_object_is_type(top, json_type_object) && json_object_object_get_ex(top, "jobList", &list) &&
      json_object_is_type(list, json_type_array)) {
    shaped = true;
    const size_t count = json_object_array_length(list);
    for (size_t i = 0; i < count && shaped; ++i) {
      json_object* job = json_object_array_get_idx(list, i);
      json_object* id = nullptr;
      json_object* path = nullptr;
      if (!json_object_is_type(job, json_type_object) || !json_object_object_get_ex(job, "InstanceID", &id) ||
          !json_object_is_type(id, json_type_string)) {
        shaped = false;
        break;
      }
      // Both vectors grow together, so one index means the same job in each; a job without an
      // ObjectPath key adds an empty text.
      store.ids.push_back(json_object_get_string(id));
      store.objectPaths.push_back(json_object_object_get_ex(job, "ObjectPath", &path) ? json_object_get_string(path)
                                                                                       : std::string());
    }
  }
  if (!shaped) store.problem = "jobList has not the shape of a job list: " + text.substr(0, 200);
  // Releases the whole tree, including list, job, id and path, which are borrowed from it; the
  // texts kept in the store are copies.
  json_object_put(top);
  return shaped;
}

}  // namespace

StoreFile readStore(const std::string& path) {
  StoreFile store;
  TiXmlDocument document;
  if (!document.LoadFile(path.c_str())) {
    store.problem = std::string("the runtime file does not parse: ") + document.ErrorDesc();
    return store;
  }
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* properties = root != nullptr ? root->FirstChildElement("properties") : nullptr;
  if (properties == nullptr) {
    store.problem = "the runtime file has no properties element";
    return store;
  }
  std::string jobList;
  for (const TiXmlElement* p = properties->FirstChildElement("property"); p != nullptr;
       p = p->NextSiblingElement("property")) {
    const char* name = p->Attribute("name");
    const char* value = p->Attribute("value");
    if (name == nullptr) continue;
    if (std::string(name) == "uniqueId") {
      store.hasUniqueId = true;
      store.uniqueId = value != nullptr ? value : "";
    } else if (std::string(name) == "jobList") {
      // The text is only remembered here and parsed once after the loop, so the last of several
      // jobList properties counts.
      store.hasJobList = true;
      jobList = value != nullptr ? value : "";
    }
  }
  // A file without a jobList is intact and has no ids; one that is present must pass the shape
  // check.
  store.intact = !store.hasJobList || readJobList(jobList, store);
  return store;
}

}  // namespace fault_test
