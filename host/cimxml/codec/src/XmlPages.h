// Where pugixml takes the memory of the documents it reads.
//
// pugixml asks for its nodes in pages of 32 KiB and gives a document's
// pages back when the document goes, so every request would cost a large
// allocation and its release, which in glibc also sweeps the small blocks
// freed meanwhile into the heap. Here each thread keeps the last page it
// gave back for the next document it reads: a worker reads request after
// request on the same, warm page.
//
// pugixml's memory functions are one setting for all of its documents: the
// host links its own copy of pugixml, out of the dynamic symbol table, so
// that this setting never reaches a pugixml that a provider module brings.
#ifndef ZARN_CIMXML_XMLPAGES_H
#define ZARN_CIMXML_XMLPAGES_H

namespace ZARN {
namespace CimXml {

// Makes pugixml take its memory from here; the first call does, before
// pugixml has allocated anything, and later calls do nothing.
void useXmlPages();

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_XMLPAGES_H
