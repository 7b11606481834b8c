/*
 * Turns library folders into root paths, walks each root's directories, and merges the matching
 * files into one document. The sorted listings from FilePath fix the order of loading.
 */
#include <MaterialXFormat/Util.h>

namespace MaterialX {

void loadLibrary(const FilePath& file, DocumentPtr doc, const FileSearchPath& searchPath,
                 const XmlReadOptions* readOptions) {
    // A failed read throws before the import, so doc gets nothing from that file.
    DocumentPtr library = createDocument();
    readFromXmlFile(library, file, searchPath, readOptions);
    doc->importLibrary(library);
}

StringSet loadLibraries(const FilePathVec& libraryFolders, const FileSearchPath& searchPath, DocumentPtr doc,
                        const StringSet& excludeFiles, const XmlReadOptions* readOptions) {
    // A root that is not a directory lists no subdirectories and so adds nothing, without an
    // error.
    FilePathVec roots;
    if (libraryFolders.empty())
        roots.assign(searchPath.begin(), searchPath.end());
    else
        for (const FilePath& folder : libraryFolders)
            roots.push_back(searchPath.find(folder));

    StringSet loaded;
    for (const FilePath& root : roots) {
        for (const FilePath& dir : root.getSubDirectories()) {
            for (const FilePath& name : dir.getFilesInDirectory(MTLX_EXTENSION)) {
                // Exclusion compares the bare file name, so it applies in every folder.
                if (excludeFiles.count(name.asString()))
                    continue;
                const FilePath file = dir / name;
                // Overlapping roots can list the same path twice; the set lets it load once.
                if (loaded.insert(file.asString()).second)
                    loadLibrary(file, doc, searchPath, readOptions);
            }
        }
    }
    return loaded;
}

} // namespace MaterialX
