/*
 * Collects the module's registered classes in build order, sorts the rest of their repository into
 * a base list, and renders both, with the registrations, into four in-memory texts. Nothing is
 * written to disk here; the caller receives names and contents.
 */
#include "SchemaFiles.h"

#include <algorithm>

#include "MofWriter.h"
#include "RegistrationWriter.h"
#include "module.h"

namespace zarn_schema {

std::vector<SchemaFile> schemaFiles() {
  std::vector<const cimple::Registration*> regs = registrationsInBuildOrder(cimple_module());

  std::vector<const cimple::Meta_Class*> own;
  for (const cimple::Registration* r : regs) own.push_back(r->meta_class);

  std::vector<const cimple::Meta_Class*> base;
  // The first class's repository stands for all of them. With no registrations it stays null, the
  // loop is skipped and the base list is empty.
  const cimple::Meta_Repository* repository = own.empty() ? nullptr : own.front()->meta_repository;
  for (cimple::uint32 i = 0; repository && i < repository->num_meta_classes; ++i) {
    const cimple::Meta_Class* mc = repository->meta_classes[i];
    // Classes are matched by description address, not by name, so a class goes into the base list
    // only if no registration points to it.
    if (std::find(own.begin(), own.end(), mc) == own.end()) base.push_back(mc);
  }

  ModuleInfo info{"ZARN", ZARN_MODULE_VERSION, "root/cimv2"};
  return {
      {"ZARN_Internal_Module.mof",
       writeClasses(own, "Classes served by ZARN_Internal_Module. They derive from DMTF CIM schema\n"
                         "// classes that a broker's repository holds already.")},
      {"ZARN_Internal_Module-base.mof",
       writeClasses(base, "The DMTF base classes of ZARN_Internal_Module, reduced to what the module\n"
                          "// uses. Only for a broker whose repository lacks the CIM schema: compiled\n"
                          "// into one that has it, these would replace the full definitions.")},
      {"ZARN_Internal_Module.reg", writeSfcbRegistration(regs, info)},
      {"ZARN_Internal_Module-registration.mof", writePegasusRegistration(regs, info)},
  };
}

}  // namespace zarn_schema
