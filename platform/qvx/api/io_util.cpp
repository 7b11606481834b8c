/*
 * Wraps std::filesystem, stdio and the dynamic loader behind the framework's string types, which
 * ToPath turns into UTF-8 paths. Exists, RemoveAll and CopySingleFile pass an error_code, so
 * file-system failures come back as false instead of exceptions. LocaleHelper stands apart: it
 * switches the calling thread to the C locale for its own lifetime.
 */
#include "platform/qvx/api/io_util.h"

#include <link.h>
#include <locale.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace QVX {

namespace {

fs::path ToPath(const UTF16String& path) {
    return fs::path(path.ToUTF8Std());
}
fs::path ToPath(const UTF8String& path) {
    return fs::path(path.ToStdString());
}

template <typename Str>
Str Join(const Str& folder, const Str& name) {
    if (folder.IsEmpty())
        return name;
    if (name.IsEmpty())
        return folder;
    const auto& f = folder.ToStdString();
    // Avoids a doubled slash: "/a/" with "b" gives "/a/b", just as "/a" with "b" does.
    if (f.back() == '/')
        return Str(f + name.ToStdString());
    auto joined = f;
    joined.push_back('/');
    return Str(joined + name.ToStdString());
}

struct ModuleSearch {
    std::string wanted;
    std::string found;
};

// Callback for dl_iterate_phdr. A nonzero return ends the walk, so the first loaded module with
// the wanted file name wins.
int FindModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    // An entry without a name, as the main program usually has, cannot be matched.
    if (!info->dlpi_name || !*info->dlpi_name)
        return 0;
    const fs::path path(info->dlpi_name);
    if (path.filename() == search->wanted) {
        search->found = fs::absolute(path).parent_path().string();
        return 1;
    }
    return 0;
}

template <typename Str>
bool Exists(const Str& path, bool regularFileOnly) {
    std::error_code ec;
    if (path.IsEmpty())
        return false;
    return regularFileOnly ? fs::is_regular_file(ToPath(path), ec) : fs::exists(ToPath(path), ec);
}

} // namespace

UTF16String IOUtil::AppendFilePath(const UTF16String& folder, const UTF16String& name) {
    return Join(folder, name);
}
UTF8String IOUtil::AppendFilePath(const UTF8String& folder, const UTF8String& name) {
    return Join(folder, name);
}

bool IOUtil::IsPathExisted(const UTF16String& path) {
    return Exists(path, false);
}
bool IOUtil::IsPathExisted(const UTF8String& path) {
    return Exists(path, false);
}
bool IOUtil::IsFileExisted(const UTF16String& path) {
    return Exists(path, true);
}
bool IOUtil::IsFileExisted(const UTF8String& path) {
    return Exists(path, true);
}

UTF8String IOUtil::ModuleBase(const UTF8String& moduleName) {
    // Whole file names are compared, so module abc matches libabc.so but not libabc.so.1.
    ModuleSearch search{"lib" + moduleName.ToStdString() + ".so", {}};
    dl_iterate_phdr(FindModule, &search);
    return search.found;
}

UTF16String IOUtil::QVXTempFolderPath() {
    std::error_code ec;
    // The process id keeps processes running at the same time in separate folders.
    const fs::path folder = fs::temp_directory_path(ec) / ("QVX_" + std::to_string(getpid()));
    fs::create_directories(folder, ec);
    return UTF16String::FromUTF8(folder.string());
}

bool IOUtil::RemoveAll(const UTF16String& path) {
    std::error_code ec;
    // A path that does not exist is not an error, so it also gives true.
    fs::remove_all(ToPath(path), ec);
    return !ec;
}

bool IOUtil::CopySingleFile(const UTF16String& from, const UTF16String& to) {
    std::error_code ec;
    return fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::overwrite_existing, ec) && !ec;
}

std::FILE* IOUtil::OpenFile(const UTF16String& path, const char* mode) {
    return std::fopen(path.ToUTF8Std().c_str(), mode);
}

void IOUtil::CloseFile(std::FILE* file) {
    if (file)
        std::fclose(file);
}

LocaleHelper::LocaleHelper(const char*) {
    locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // If newlocale fails, m_classic stays null, the thread keeps its locale and the destructor has
    // nothing to undo.
    if (classic) {
        m_classic = classic;
        m_previous = uselocale(classic);
    }
}

LocaleHelper::~LocaleHelper() {
    if (m_classic) {
        // The previous locale must be back in use before the classic one is freed. This has to run
        // on the thread that made the object, since uselocale affects only its caller.
        uselocale(static_cast<locale_t>(m_previous));
        freelocale(static_cast<locale_t>(m_classic));
    }
}

} // namespace QVX
