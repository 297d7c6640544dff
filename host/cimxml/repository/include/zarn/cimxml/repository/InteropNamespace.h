// The interop namespace "root/interop": where a CIM client finds out what
// this host is and which namespaces it serves, before it asks anything else.
// It holds one CIM_ObjectManager instance (the host's name and version) and
// one CIM_Namespace instance for every namespace served, itself included.
// It advertises no management profiles (CIM_RegisteredProfile has no
// instances). The instances are made once and never change.
#ifndef ZARN_CIMXML_INTEROPNAMESPACE_H
#define ZARN_CIMXML_INTEROPNAMESPACE_H

#include <string>
#include <vector>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace CimXml {

class InteropNamespace {
 public:
  static const char* const kName;          // "root/interop"
  static const char* const kProductName;   // "zarn-cimd"

  // `served` are the other namespaces (duplicates are dropped); `systemName`
  // is the host's name in the instances' keys, `version` the host's version.
  InteropNamespace(const std::vector<std::string>& served, const std::string& systemName,
                   const std::string& version);

  // The classes of the interop namespace's own: those of its instances and
  // CIM_RegisteredProfile. They and their subclasses, and the bases only
  // they need, belong to this namespace alone.
  static const std::vector<std::string>& classNames();

  // Every namespace: the interop namespace first, then the others.
  const std::vector<std::string>& namespaces() const { return m_namespaces; }

  // The instances of `cls` and its subclasses; `classOf` gives the class of
  // an instance's class name (null when unknown: never one of `cls`).
  template <class ClassOf>
  std::vector<const Host::CimInstance*> instancesOf(const CimClass& cls, ClassOf classOf) const {
    std::vector<const Host::CimInstance*> out;
    for (const Host::CimInstance& i : m_instances) {
      const CimClass* c = classOf(i.className());
      if (c && c->isA(cls.name)) out.push_back(&i);
    }
    return out;
  }

  const std::vector<Host::CimInstance>& instances() const { return m_instances; }
  // The host's name in the instances' keys.
  const std::string& systemName() const { return m_systemName; }

 private:
  std::string m_systemName;
  std::vector<std::string> m_namespaces;
  std::vector<Host::CimInstance> m_instances;
};

// This machine's name for the instances' keys ("localhost" if it has none).
std::string localSystemName();

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_INTEROPNAMESPACE_H
