/*
 * Turns module class lists into JSON and back, and lets a placeholder descriptor reach the real
 * class behind it. StampModule and DescribeClass fill the records that WriteClassCache stores and
 * ReadClassCache rebuilds; names are UTF-16 in memory and UTF-8 in the file. The helpers report
 * bad fields by throwing, and ReadClassCache turns that into false with a reason. A
 * DeferredClassDesc answers from its cached record until Loaded() has the class directory resolve
 * it, after which calls go to the loaded class.
 */
#include "platform/zarnhost/deferred_classes.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/utf.h"
#include "platform/zkernel/classdir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>

namespace zarnhost {

namespace {

using Json = nlohmann::json;

constexpr int kCacheVersion = 1;

// A null pointer becomes empty text, because constructing a std::u16string from null is undefined.
std::u16string Text16(const MCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}
std::string Utf8(const std::u16string& s) {
    return ZarnSDK::Util::Utf16ToUtf8(s);
}
std::u16string Utf16(const Json& j) {
    return ZarnSDK::Util::Utf8ToUtf16(j.get<std::string>());
}

// Strict: a field of the wrong type or out of range makes the whole cache unreadable.
template <typename T>
T Number(const Json& j, const char* key) {
    // A missing key throws from at(), so it fails the read just as a wrong type does.
    const Json& v = j.at(key);
    bool fits = false;
    // The parser marks non-negative whole numbers as unsigned, so this branch needs only the upper
    // bound and the next only the lower. For an int, 3000000000 is above 2147483647 and throws;
    // for a std::uint32_t, -1 is below 0 and throws.
    if (v.is_number_unsigned())
        fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    else if (v.is_number_integer())
        fits = v.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<T>::min());
    if (!fits)
        throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number of its range");
    return v.get<T>();
}

CachedClass ClassFrom(const Json& j) {
    CachedClass c;
    c.name = Utf16(j.at("name"));
    c.category = Utf16(j.at("category"));
    const Json& internal = j.at("internalName");
    // The key must be present but may be null: a class with no internal name is kept apart from
    // one whose name is empty.
    c.hasInternalName = !internal.is_null();
    if (c.hasInternalName)
        c.internalName = Utf16(internal);
    c.isPublic = Number<int>(j, "public");
    c.superClass = Number<SClass_ID>(j, "superClass");
    c.classId = Class_ID(Number<std::uint32_t>(j, "classA"), Number<std::uint32_t>(j, "classB"));
    return c;
}

} // namespace

bool StampModule(const std::filesystem::path& path, CachedModule& module) {
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(path, ec);
    if (ec)
        return false;
    const auto size = std::filesystem::file_size(canonical, ec);
    if (ec)
        return false;
    const auto time = std::filesystem::last_write_time(canonical, ec);
    if (ec)
        return false;
    // Assigned only once all three queries have succeeded, so a failure leaves the caller's record
    // as it was.
    module.path = canonical;
    module.size = size;
    module.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return true;
}

CachedClass DescribeClass(ClassDesc& cd) {
    CachedClass c;
    c.name = Text16(cd.ClassName());
    c.category = Text16(cd.Category());
    c.hasInternalName = cd.InternalName() != nullptr;
    c.internalName = Text16(cd.InternalName());
    c.isPublic = cd.IsPublic();
    c.superClass = cd.SuperClassID();
    c.classId = cd.ClassID();
    return c;
}

bool ReadClassCache(const std::filesystem::path& file, std::vector<CachedModule>& modules,
                    std::string& error) {
    modules.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) {
        error = "cannot be read";
        return false;
    }
    try {
        const Json root = Json::parse(bytes.str());
        if (Number<int>(root, "version") != kCacheVersion)
            throw std::invalid_argument("version " + root.at("version").dump() + " is not known");
        // Modules gather in a local list and are moved out at the end, so an error in the third
        // one does not hand back the first two.
        std::vector<CachedModule> read;
        for (const Json& m : root.at("modules")) {
            CachedModule module;
            module.path = std::filesystem::path(m.at("path").get<std::string>());
            module.size = Number<std::uint64_t>(m, "size");
            module.modified = Number<std::int64_t>(m, "modified");
            module.description = m.at("description").get<std::string>();
            for (const Json& c : m.at("classes"))
                module.classes.push_back(ClassFrom(c));
            read.push_back(std::move(module));
        }
        modules = std::move(read);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool WriteClassCache(const std::filesystem::path& file, const std::vector<CachedModule>& modules,
                     std::string& error) {
    Json list = Json::array();
    for (const auto& m : modules) {
        Json classes = Json::array();
        for (const auto& c : m.classes) {
            classes.push_back(
                {{"name", Utf8(c.name)},
                 {"category", Utf8(c.category)},
                 {"internalName", c.hasInternalName ? Json(Utf8(c.internalName)) : Json(nullptr)},
                 {"public", c.isPublic},
                 {"superClass", c.superClass},
                 {"classA", c.classId.PartA()},
                 {"classB", c.classId.PartB()}});
        }
        list.push_back({{"path", m.path.string()},
                        {"size", m.size},
                        {"modified", m.modified},
                        {"description", m.description},
                        {"classes", std::move(classes)}});
    }
    const Json root = {{"version", kCacheVersion}, {"modules", std::move(list)}};
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Bytes that are not valid UTF-8, possible in a path or description, are written as the
    // replacement character; the default handler would throw out of this function.
    return ZarnSDK::Util::ReplaceFileContents(
        file, root.dump(1, ' ', false, Json::error_handler_t::replace) + "\n", &error);
}

// Resolve is expected to report back through SetLoaded, hence the second read of loaded_. After a
// failed load it is still null, and the next call tries again.
ClassDesc* DeferredClassDesc::Loaded() {
    if (!loaded_)
        ClassDirectory::Get().Resolve(this);
    return loaded_;
}

void* DeferredClassDesc::Create(BOOL loading) {
    ClassDesc* loaded = Loaded();
    return loaded ? loaded->Create(loading) : nullptr;
}

// Does not load the module. The cached pointer refers to text inside info_, so it lives no longer
// than this descriptor.
const MCHAR* DeferredClassDesc::InternalName() {
    if (loaded_)
        return loaded_->InternalName();
    return info_.hasInternalName ? info_.internalName.c_str() : nullptr;
}

} // namespace zarnhost
