#pragma once
// File paths and search paths.

#include <MaterialXCore/Library.h>

#include <filesystem>

namespace MaterialX {

class FilePath;
using FilePathVec = std::vector<FilePath>;

extern const string PATH_LIST_SEPARATOR; // ";"

class FilePath {
public:
    enum Format { FormatWindows = 0, FormatPosix = 1, FormatNative = FormatPosix };

    FilePath() = default;
    FilePath(const string& str) : path_(str) {}
    FilePath(const char* str) : path_(str ? str : "") {}

    operator string() const { return asString(); }
    bool operator==(const FilePath& rhs) const { return path_ == rhs.path_; }
    bool operator!=(const FilePath& rhs) const { return path_ != rhs.path_; }
    bool operator<(const FilePath& rhs) const { return path_ < rhs.path_; }

    // The path text; FormatWindows writes backslashes.
    string asString(Format format = FormatNative) const;
    bool isEmpty() const { return path_.empty(); }
    bool isAbsolute() const { return path_.is_absolute(); }

    // The last component, extension included.
    string getBaseName() const { return path_.filename().string(); }
    FilePath getParentPath() const { return FilePath(path_.parent_path().string()); }
    // The extension without its '.'.
    string getExtension() const;
    void addExtension(const string& ext) { path_ += "." + ext; }
    void removeExtension() { path_.replace_extension(); }
    FilePath getNormalized() const { return FilePath(path_.lexically_normal().string()); }

    // Throws when rhs is absolute.
    FilePath operator/(const FilePath& rhs) const;

    bool exists() const;
    bool isDirectory() const;
    // Names of the files of this folder with the extension, sorted.
    FilePathVec getFilesInDirectory(const string& extension) const;
    // This folder and every folder below it, sorted.
    FilePathVec getSubDirectories() const;
    void createDirectory() const;

    static FilePath getCurrentPath();

private:
    std::filesystem::path path_;
};

class FileSearchPath {
public:
    using Iterator = FilePathVec::iterator;
    using ConstIterator = FilePathVec::const_iterator;

    FileSearchPath() = default;
    // The pieces of the text between separators; empty pieces are dropped.
    FileSearchPath(const string& searchPath, const string& sep = PATH_LIST_SEPARATOR);

    string asString(const string& sep = PATH_LIST_SEPARATOR) const;
    void append(const FilePath& path) { paths_.push_back(path); }
    void append(const FileSearchPath& searchPath);
    void prepend(const FilePath& path) { paths_.insert(paths_.begin(), path); }
    void clear() { paths_.clear(); }
    size_t size() const { return paths_.size(); }
    bool isEmpty() const { return paths_.empty(); }
    FilePath& operator[](size_t index) { return paths_.at(index); }
    const FilePath& operator[](size_t index) const { return paths_.at(index); }
    Iterator begin() { return paths_.begin(); }
    Iterator end() { return paths_.end(); }
    ConstIterator begin() const { return paths_.begin(); }
    ConstIterator end() const { return paths_.end(); }

    // The first existing entry / filename for a relative filename; otherwise filename itself.
    FilePath find(const FilePath& filename) const;

private:
    FilePathVec paths_;
};

} // namespace MaterialX
