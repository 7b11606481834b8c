/*
 * Wraps std::filesystem paths and ordered lists of folders. Disk queries use the std::error_code
 * overloads, so a path that cannot be reached gives false or a short list instead of an exception.
 * A FileSearchPath is built by splitting text, and find() tries its entries in order, so insertion
 * order is priority.
 */
#include <MaterialXCore/Util.h>
#include <MaterialXFormat/File.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace MaterialX {

const string PATH_LIST_SEPARATOR = ";";

string FilePath::asString(Format format) const {
    string s = path_.string();
    if (format == FormatWindows)
        std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

string FilePath::getExtension() const {
    string ext = path_.extension().string();
    // The library's extension includes the dot: "a.tar.gz" yields ".gz", returned as "gz".
    return ext.empty() ? ext : ext.substr(1);
}

FilePath FilePath::operator/(const FilePath& rhs) const {
    // std::filesystem would drop the left side when the right one is absolute, so that case is
    // refused.
    if (rhs.isAbsolute())
        throw Exception("Appended path must be relative.");
    return FilePath((path_ / rhs.path_).string());
}

bool FilePath::exists() const {
    std::error_code ec;
    return !path_.empty() && fs::exists(path_, ec);
}

bool FilePath::isDirectory() const {
    std::error_code ec;
    return !path_.empty() && fs::is_directory(path_, ec);
}

FilePathVec FilePath::getFilesInDirectory(const string& extension) const {
    FilePathVec files;
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        FilePath name(it->path().filename().string());
        // The comparison is case-sensitive and expects no dot: "mtlx" matches "a.mtlx" but not
        // "a.MTLX".
        if (it->is_regular_file(ec) && name.getExtension() == extension)
            files.push_back(name);
    }
    // Directory iteration order is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

FilePathVec FilePath::getSubDirectories() const {
    FilePathVec dirs;
    if (!isDirectory())
        return dirs;
    dirs.push_back(*this);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            dirs.push_back(FilePath(it->path().string()));
    // Sorting starts after the first entry, so this folder stays in front of its subfolders.
    std::sort(dirs.begin() + 1, dirs.end());
    return dirs;
}

void FilePath::createDirectory() const {
    std::error_code ec;
    // Creates one level only, and a failure goes unreported.
    fs::create_directory(path_, ec);
}

FilePath FilePath::getCurrentPath() {
    std::error_code ec;
    return FilePath(fs::current_path(ec).string());
}

FileSearchPath::FileSearchPath(const string& searchPath, const string& sep) {
    for (const string& path : splitString(searchPath, sep))
        append(FilePath(path));
}

string FileSearchPath::asString(const string& sep) const {
    StringVec parts;
    for (const FilePath& path : paths_)
        parts.push_back(path.asString());
    return joinStrings(parts, sep);
}

void FileSearchPath::append(const FileSearchPath& searchPath) {
    paths_.insert(paths_.end(), searchPath.paths_.begin(), searchPath.paths_.end());
}

FilePath FileSearchPath::find(const FilePath& filename) const {
    if (filename.isEmpty() || filename.isAbsolute())
        return filename;
    for (const FilePath& path : paths_) {
        FilePath combined = path / filename;
        if (combined.exists())
            return combined;
    }
    // Opening this unresolved relative name uses the current directory.
    return filename;
}

} // namespace MaterialX
