#pragma once
// Reading and writing documents as XML.

#include <MaterialXCore/Document.h>
#include <MaterialXFormat/File.h>

#include <functional>

namespace MaterialX {

class XmlReadOptions;

extern const string MTLX_EXTENSION; // "mtlx"

using XmlReadFunction =
    std::function<void(DocumentPtr, const FilePath&, const FileSearchPath&, const XmlReadOptions*)>;

class XmlReadOptions {
public:
    XmlReadOptions();

    // Bring older documents up to the current version after reading.
    bool upgradeVersion = true;
    // Reads the files named by xi:include elements; empty leaves includes unread.
    XmlReadFunction readXIncludeFunction;
    // Files being read further up the include chain.
    StringVec parentXIncludes;
};

class XmlWriteOptions {
public:
    // Write an xi:include line for every file that elements were imported from, instead of the elements.
    bool writeXIncludeEnable = true;
    // Elements for which the predicate is false are left out, with their subtrees.
    ElementPredicate elementPredicate;
};

// Throws ExceptionFileMissing when the file cannot be read and ExceptionParseError when it is not a
// well-formed document; the document is left unchanged in either case.
void readFromXmlFile(DocumentPtr doc, FilePath filename, FileSearchPath searchPath = FileSearchPath(),
                     const XmlReadOptions* readOptions = nullptr);
void readFromXmlString(DocumentPtr doc, const string& str,
                       const FileSearchPath& searchPath = FileSearchPath(),
                       const XmlReadOptions* readOptions = nullptr);

// Throws ExceptionFileMissing when the file cannot be written.
void writeToXmlFile(DocumentPtr doc, const FilePath& filename, const XmlWriteOptions* writeOptions = nullptr);
string writeToXmlString(DocumentPtr doc, const XmlWriteOptions* writeOptions = nullptr);

} // namespace MaterialX
