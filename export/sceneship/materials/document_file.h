#pragma once
// Writing a finished material document to its file.

#include <MaterialXCore/Document.h>

#include <QString>

namespace sceneship {

// Writes the document through path + ".tmp" (XML with include lines, which are then left out of the
// final file) and validates it. Problems go to the translation report. True when the final file was
// written and the document is valid; a temporary file that could not be copied stays behind.
bool SaveMaterialDocument(const MaterialX::DocumentPtr& document, const QString& path);

} // namespace sceneship
