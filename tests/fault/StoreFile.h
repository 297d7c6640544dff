// The job store as it lies on disk, read without any of the system's code:
// the core service's runtime file parsed as XML, its "uniqueId" and
// "jobList" properties, and the JSON of the list checked for its shape.
#ifndef ZARN_TESTS_FAULT_STOREFILE_H
#define ZARN_TESTS_FAULT_STOREFILE_H

#include <string>
#include <vector>

namespace fault_test {

struct StoreFile {
  // False, with `problem`, when the file does not parse, lacks its
  // properties, or its "jobList" is not an object holding an array of job
  // objects each with a text InstanceID.
  bool intact = false;
  std::string problem;
  bool hasUniqueId = false;
  std::string uniqueId;
  bool hasJobList = false;
  std::vector<std::string> ids;  // in the list's order
  std::vector<std::string> objectPaths;
};

// The core service's runtime file under the installation root.
std::string runtimeFilePath();

StoreFile readStore(const std::string& path = runtimeFilePath());

}  // namespace fault_test

#endif
