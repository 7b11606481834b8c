/*
 * Packs a material document's name into extension data as UTF-8 bytes and reads it back, using the
 * type id to recognise its own content.
 */
#include "platform/qvx/extension/materialx_document.h"

namespace QVX::MaterialXDocumentExtensionData {

const UTF8String& MaterialXDocument::TypeId() {
    // Built on the first call, so static initialisers elsewhere can use it too.
    static const UTF8String id("5FD42F44-59AB-44E4-8958-897DA776F255");
    return id;
}

MaterialXDocument::MaterialXDocument(const UTF16String& documentPath) : m_documentName(documentPath) {}

MaterialXDocument::MaterialXDocument(const ExtensionDataContent& content) {
    if (content.TypeId() == TypeId())
        m_documentName = UTF16String::FromUTF8(content.Bytes());
}

ExtensionDataContent MaterialXDocument::AsExtensionDataContent() const {
    return ExtensionDataContent(TypeId(), m_documentName.ToUTF8Std());
}

} // namespace QVX::MaterialXDocumentExtensionData
