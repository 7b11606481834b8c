// Reading one application description file into description records.

#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appDir.h"
#include "halvex/hub/src/registry/fileStatus.h"
#include "halvex/hub/src/text/textConversion.h"

#include <tinyxml2.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

const LgTraceLevel* const kDirLevel = registerTraceLevel("AppDir", __FILE__);

// Both tables are used only under the directory lock.
std::map<std::string, int64_t>& loadedFiles() {
    // Maps a description file's path to the write time it had when it was last taken up for
    // loading.
    static std::map<std::string, int64_t> files;
    return files;
}

std::set<std::string>& knownKeys() {
    // Holds the key of each record appended by addAppInfo, which is how a description met again is
    // recognised.
    static std::set<std::string> keys;
    return keys;
}

int64_t lastWriteSeconds(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        throw std::filesystem::filesystem_error("last_write_time", path,
                                                std::error_code(errno, std::generic_category()));
    return status.st_mtim.tv_sec;
}

// A description that others may rewrite, or one in a folder where others may replace it, could
// make this process start any program.
bool isExposedToOthers(const std::string& path) {
    const std::optional<struct stat> file = statIfExists(path, "status");
    if (file && isWritableByOthers(*file))
        return true;
    // A bare file name such as "app.hvxcfg" has no parent part, so the current folder is the one
    // to check.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    const std::optional<struct stat> parent = statIfExists(folder, "status");
    // The sticky bit makes an exception: in such a folder, as /tmp usually is, other users may add
    // files but cannot rename or delete those they do not own.
    return parent && isWritableByOthers(*parent) && !(parent->st_mode & S_ISVTX);
}

void logError(const std::string& text) {
    LgLog::log(LgLog::Error, text);
}

std::string skipping(const char* ending) {
    return std::string("Skipping \"Application\" xml element at Application: ") + ending;
}

// The levels as a line reader splits them: a final "." adds no empty level.
std::vector<std::string> versionLevels(const std::string& text) {
    std::vector<std::string> levels;
    std::istringstream in(text);
    // "1.2." gives two levels, while "1..2" gives three with an empty one in the middle, which
    // parseLevel then refuses. An empty text gives none.
    for (std::string level; std::getline(in, level, '.');)
        levels.push_back(level);
    return levels;
}

// Leaves value untouched unless the whole level is accepted. Blanks around the digits are dropped
// by the trim.
bool parseLevel(const std::string& written, uint32_t& value) {
    const std::string level = trimmed(written);
    // Only digits pass, so "-1", "+1" and "0x1" all fail here.
    if (level.empty() || level.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Parsing into 64 bits lets 4294967296 be read in full and then refused by the range test;
    // numbers too long even for 64 bits come back as an error from from_chars.
    uint64_t wide = 0;
    const auto [end, error] = std::from_chars(level.data(), level.data() + level.size(), wide);
    if (error != std::errc() || end != level.data() + level.size() || wide > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(wide);
    return true;
}

// Matches the exact spelling, including letter case, and writes architecture only when it returns
// true.
bool parseArchitecture(const std::string& text, HalvexArchitecture& architecture) {
    if (text == "x86_32" || text == "HVX_ARCH_X86_32")
        architecture = HVX_ARCH_X86_32;
    else if (text == "x86_64" || text == "HVX_ARCH_X86_64")
        architecture = HVX_ARCH_X86_64;
    else
        return false;
    return true;
}

// A written path as the description means it: absolute as written, else beside the description
// file. Nothing is normalised and the file need not exist.
std::string resolvePath(const std::string& written, const std::string& descriptionFile) {
    // Text that does not survive the round trip through wide characters unchanged is refused. The
    // exception ends in resolveAttribute, which turns it into a false result.
    if (wideToUtf8(utf8ToWide(written)) != written)
        throw std::invalid_argument("the path is not valid UTF-8");
    const std::filesystem::path path(written);
    if (path.is_absolute())
        return written;
    // For a description at /opt/x/app.hvxcfg, "bin/tool" becomes /opt/x/bin/tool.
    return (std::filesystem::path(descriptionFile).parent_path() / path).string();
}

// Resolves an optional path attribute; false after the trace of the failure.
bool resolveAttribute(const std::string& written, const std::string& file, const char* traceText,
                      std::string& resolved) {
    // An empty path counts as success because the attribute is optional here; a caller that
    // requires one must test for it first.
    if (written.empty()) {
        resolved.clear();
        return true;
    }
    try {
        resolved = resolvePath(written, file);
        return true;
    } catch (const std::exception& error) {
        traceLine(kDirLevel, traceText, error.what());
        return false;
    }
}

// A missing attribute and an empty one both come back as "", so callers treat them alike.
std::string attribute(const tinyxml2::XMLElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// Checks the attributes one after another and stops at the first bad one with a logged reason.
// Nothing is added to the list until all have passed, so a bad element leaves no partial record
// and the elements after it are still read.
void readApplication(AppDir::Container& list, const tinyxml2::XMLElement& element, const std::string& file) {
    const std::string name = attribute(element, "Name");
    if (name.empty())
        return logError(skipping("empty or missing \"Name\"."));
    const std::string stringVersion = attribute(element, "StringVersion");
    if (stringVersion.empty())
        return logError(skipping("empty or missing \"StringVersion\"."));
    const std::string numericText = attribute(element, "NumericVersion");
    if (numericText.empty())
        return logError(skipping("empty, missing \"NumericVersion\"."));
    const std::vector<std::string> levels = versionLevels(numericText);
    if (levels.empty() || levels.size() > 4)
        return logError(skipping("version not of the form \"a.b.c.d\"."));
    // Starts as all zeros, so levels left out count as 0: "2.1" is stored as 2, 1, 0, 0.
    AppInfo::NumericVersion version{};
    for (size_t k = 0; k < levels.size(); ++k)
        if (!parseLevel(levels[k], version[k]))
            return logError(skipping("some version levels are not 32-bit unsigned integers."));
    HalvexArchitecture architecture = HVX_ARCH_X86_64;
    if (!parseArchitecture(attribute(element, "Architecture"), architecture))
        return logError(skipping("empty, missing or incorrect \"Architecture\"(must be x86_32 or x86_64)."));
    std::string wrapper, executable, icon;
    if (!resolveAttribute(attribute(element, "StartWrapperPath"), file,
                          "Exception while reading path: ", wrapper)) {
        logError(skipping("malformed \"StartWrapperPath\"."));
        return logError("Invalid wrapper path");
    }
    const std::string writtenExecutable = attribute(element, "ExecutablePath");
    // Tested here because resolveAttribute would accept an empty path.
    if (writtenExecutable.empty())
        return logError(skipping("empty or missing \"ExecutablePath\"."));
    if (!resolveAttribute(writtenExecutable, file, "Exception while reading path: ", executable)) {
        logError(skipping("malformed \"ExecutablePath\"."));
        return logError("Invalid executable path");
    }
    if (!resolveAttribute(attribute(element, "IconPath"), file, "Exception while reading icon path: ", icon))
        return logError(skipping("malformed \"IconPath\"."));
    traceLine(kDirLevel, "Adding app info for ", name, ".");
    AppDir::addAppInfo(list, name, version, stringVersion, wrapper, executable, architecture, icon);
}

} // namespace

AppDir::FilePtr AppDir::openFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        traceLine(kDirLevel, "Error opening file: ", errno);
    // A unique_ptr does not call its deleter on a null pointer, so fclose is not reached when the
    // open failed.
    return FilePtr(file, &std::fclose);
}

void AppDir::loadConfigFile(Container& list, const std::string& path) {
    TraceScope scope(kDirLevel, "Corvane::AppDir::loadConfigFile");
    const int64_t writeTime = lastWriteSeconds(path);
    // Tested before the load record is consulted or written. A file refused here is therefore
    // looked at again on the next scan, and can be loaded once its permissions are changed, even
    // though that leaves its write time as it was.
    if (isExposedToOthers(path)) {
        logError("Ignoring config file " + path + ".  It can be changed by other users.");
        return;
    }
    const auto loaded = loadedFiles().find(path);
    // Only a later write time leads to another read: with 100 recorded, a file at 100 is skipped
    // and one at 101 is loaded.
    if (loaded != loadedFiles().end() && loaded->second >= writeTime) {
        traceLine(kDirLevel, "File already loaded.");
        return;
    }
    // Recorded before the file is read, so one that cannot be opened or parsed logs its error once
    // and is not tried again until its write time moves forward.
    loadedFiles()[path] = writeTime;
    LgLog::log(LgLog::Information, "Loading config file " + path);

    // The first argument turns on the decoding of entities, so "&amp;" in an attribute arrives as
    // "&".
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    {
        // The inner block closes the file as soon as it is parsed; the document keeps its own copy
        // of the content.
        const FilePtr file = openFile(path);
        if (!file)
            return;
        document.LoadFile(file.get());
    }
    if (document.Error()) {
        logError("Error loading config file " + path + ":\n" + document.ErrorStr() + "\nat line " +
                 std::to_string(document.ErrorLineNum()));
        return;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    const std::string ignoring = "Ignoring config file " + path + ".  ";
    if (!root)
        return logError(ignoring + "No root element.");
    if (std::string(root->Name()) != "HalvexConfig")
        return logError(ignoring + "Root element is not \"HalvexConfig\": " + root->Name());
    int schemaVersion = 0;
    // The query also fails when the attribute is present but is not an integer.
    if (root->QueryIntAttribute("SchemaVersion", &schemaVersion) != tinyxml2::XML_SUCCESS)
        return logError(ignoring + "Root element does not have a \"SchemaVersion\" attribute.");
    if (schemaVersion != 1)
        return logError(ignoring + "Incompatible schema version: " + std::to_string(schemaVersion) + ". ");
    // Visits only direct children of the root with this name; other elements are passed over
    // without a message.
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Application"); element;
         element = element->NextSiblingElement("Application"))
        readApplication(list, *element, path);
}

void AppDir::addAppInfo(Container& list, const std::string& name, const AppInfo::NumericVersion& version,
                        const std::string& stringVersion, const std::string& startWrapperPath,
                        const std::string& executablePath, HalvexArchitecture architecture,
                        const std::string& iconPath) {
    TraceScope scope(kDirLevel, "Corvane::AppDir::addAppInfo");
    traceLine(kDirLevel, "name: ", name);
    traceLine(kDirLevel, "startWrapperPath: ", startWrapperPath);
    traceLine(kDirLevel, "executablePath: ", executablePath);
    // The numeric version, wrapper and icon are not part of the key. A rewritten file that changes
    // only those adds no new record, and the one already in the list stays as it is.
    const std::string key = executablePath + name + stringVersion + std::to_string(architecture);
    if (knownKeys().count(key)) {
        traceLine(kDirLevel, "This app info already exists.");
        return;
    }
    auto record = std::make_shared<const AppInfo>(name, version, stringVersion, startWrapperPath,
                                                  executablePath, architecture, iconPath);
    // Making room first keeps the key set and the list in step. If the append could fail after the
    // key was stored, the description would count as known without being in the list.
    list.reserve(list.size() + 1);
    knownKeys().insert(key);
    list.push_back(std::move(record)); // cannot fail after the reserve
}

} // namespace Corvane
