#pragma once
// The material document that a render style carries as extension data.

#include "platform/qvx/api/object.h"

#define QVX_EXTENSION_API __attribute__((visibility("default")))

namespace QVX::MaterialXDocumentExtensionData {

class QVX_EXTENSION_API MaterialXDocument {
public:
    // The type id under which styles carry a material document.
    static const UTF8String& TypeId();

    explicit MaterialXDocument(const UTF16String& documentPath);
    // Reads the document back from extension data; a content of another type gives an empty name.
    explicit MaterialXDocument(const ExtensionDataContent& content);

    const UTF16String& DocumentName() const { return m_documentName; }
    ExtensionDataContent AsExtensionDataContent() const;

private:
    UTF16String m_documentName;
};

} // namespace QVX::MaterialXDocumentExtensionData
