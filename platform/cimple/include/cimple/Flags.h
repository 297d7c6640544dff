// Flags of class descriptions and their features.
#ifndef CIMPLE_FLAGS_H
#define CIMPLE_FLAGS_H

// What a feature is (exactly one of these).
#define CIMPLE_FLAG_PROPERTY 0x00000001u
#define CIMPLE_FLAG_REFERENCE 0x00000002u
#define CIMPLE_FLAG_METHOD 0x00000004u
// What a class description is: a CIM class, or the record of a method.
#define CIMPLE_FLAG_CLASS 0x00000008u

// Qualifiers.
#define CIMPLE_FLAG_KEY 0x00000010u
#define CIMPLE_FLAG_READ 0x00000020u
#define CIMPLE_FLAG_WRITE 0x00000040u
#define CIMPLE_FLAG_REQUIRED 0x00000080u
#define CIMPLE_FLAG_IN 0x00000100u
#define CIMPLE_FLAG_OUT 0x00000200u
#define CIMPLE_FLAG_STATIC 0x00000400u
#define CIMPLE_FLAG_ABSTRACT 0x00000800u
/* A string property that carries an embedded instance (EmbeddedObject): the
   adapter hands it to the broker as an instance value. */
#define CIMPLE_FLAG_EMBEDDED_OBJECT 0x00001000u
/* A class of indications (Indication). */
#define CIMPLE_FLAG_INDICATION 0x00002000u

#endif  // CIMPLE_FLAGS_H
