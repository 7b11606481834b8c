#pragma once
// What the document library's validation finds in a written material document, read back from its
// file with the definition libraries beside it, so that every node also meets its declaration.

#include <MaterialXFormat/Util.h>
#include <MaterialXFormat/XmlIo.h>

#include <string>

inline std::string MaterialDocumentProblems(const std::string& path) {
    MaterialX::DocumentPtr doc = MaterialX::createDocument();
    MaterialX::readFromXmlFile(doc, path);
    MaterialX::DocumentPtr libraries = MaterialX::createDocument();
    MaterialX::loadLibraries({MaterialX::FilePath(MATERIALX_LIBRARIES)},
                             MaterialX::FileSearchPath(MATERIALX_LIBRARIES), libraries);
    doc->importLibrary(libraries);
    std::string message;
    doc->validate(&message);
    return message;
}
