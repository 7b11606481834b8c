/* XML documents held by the hub, named by id, edited through a per-document cursor.
 * Status results: HVX_XML_OK done, HVX_XML_NOT_FOUND no such node or attribute (or the cursor is at
 * the document node), HVX_XML_NO_DOCUMENT the id names no document, HVX_XML_BAD_ARGUMENT a required
 * pointer was null or the call failed inside (logged). Nothing is changed unless the result is
 * HVX_XML_OK. Returned strings point into the document and live until their node changes or the
 * document is closed. */
#ifndef HVX_XML_API_H
#define HVX_XML_API_H

#include "halvex/include/halvexApi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t HvxXmlDocumentId;

enum { HVX_XML_BAD_ARGUMENT = -2, HVX_XML_NO_DOCUMENT = -1, HVX_XML_OK = 0, HVX_XML_NOT_FOUND = 1 };

/* Returns a writable buffer of at least size bytes owned by the caller, or null. */
typedef void* (*HvxXml_Allocator)(void* userData, uint64_t size);

HALVEX_API HvxXmlDocumentId HvxXml_createDocument(void);
HALVEX_API HvxXmlDocumentId HvxXml_parseDocument(const char* text); /* -1 on a parse error */
HALVEX_API int32_t HvxXml_closeDocument(HvxXmlDocumentId id);
HALVEX_API int32_t HvxXml_isDocumentIdValid(HvxXmlDocumentId id);

/* A null or empty name matches every element child; a negative index selects the first match. */
HALVEX_API int32_t HvxXml_openElement(HvxXmlDocumentId id, const char* name, int32_t index);
HALVEX_API int32_t HvxXml_closeElement(HvxXmlDocumentId id);
HALVEX_API int32_t HvxXml_addElement(HvxXmlDocumentId id, const char* name);
HALVEX_API int32_t HvxXml_addComment(HvxXmlDocumentId id, const char* text);
HALVEX_API int32_t HvxXml_removeElement(HvxXmlDocumentId id, const char* name, int32_t index);
HALVEX_API int32_t HvxXml_getNbElements(HvxXmlDocumentId id, const char* name);
HALVEX_API int32_t HvxXml_getElementName(HvxXmlDocumentId id, const char** name, int32_t index);

HALVEX_API int32_t HvxXml_getStringAttribute(HvxXmlDocumentId id, const char* name, const char** value);
HALVEX_API int32_t HvxXml_getIntAttribute(HvxXmlDocumentId id, const char* name, int32_t* value);
HALVEX_API int32_t HvxXml_getDoubleAttribute(HvxXmlDocumentId id, const char* name, double* value);
HALVEX_API int32_t HvxXml_setStringAttribute(HvxXmlDocumentId id, const char* name, const char* value);
HALVEX_API int32_t HvxXml_setIntAttribute(HvxXmlDocumentId id, const char* name, int32_t value);
HALVEX_API int32_t HvxXml_setDoubleAttribute(HvxXmlDocumentId id, const char* name, double value);
HALVEX_API int32_t HvxXml_getText(HvxXmlDocumentId id, const char** text);
HALVEX_API int32_t HvxXml_setText(HvxXmlDocumentId id, const char* text);

/* Prints compactly (indent 0) or indented, asks the allocator for length + 1 bytes and copies the
 * text with its terminator. */
HALVEX_API int32_t HvxXml_copyDocumentToString(HvxXmlDocumentId id, int32_t indent,
                                               HvxXml_Allocator allocator, void* userData);
HALVEX_API int32_t HvxXml_copyElementToString(HvxXmlDocumentId id, int32_t indent, HvxXml_Allocator allocator,
                                              void* userData);

#ifdef __cplusplus
}
#endif

#endif
