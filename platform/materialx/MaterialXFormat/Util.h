#pragma once
// Loading the definition libraries.

#include <MaterialXFormat/XmlIo.h>

namespace MaterialX {

// Reads one library file and imports its elements into doc.
void loadLibrary(const FilePath& file, DocumentPtr doc, const FileSearchPath& searchPath = FileSearchPath(),
                 const XmlReadOptions* readOptions = nullptr);

// Imports every ".mtlx" file below each library folder (found through the search path), or below each
// search path entry when no folders are given. Returns the files loaded.
StringSet loadLibraries(const FilePathVec& libraryFolders, const FileSearchPath& searchPath, DocumentPtr doc,
                        const StringSet& excludeFiles = StringSet(),
                        const XmlReadOptions* readOptions = nullptr);

} // namespace MaterialX
