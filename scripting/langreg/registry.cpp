#include "scripting/langreg/registry.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace langreg {

struct Registry::Impl {
    std::vector<Ilangreg*> languages; // registration order; not owned
    std::map<int, Ilangreg*> byLexId;
    // std::u16string orders by code unit, a prefix first: the keys' order.
    std::map<std::u16string, Ilangreg*, std::less<>> byExtension;
    std::map<std::u16string, Ilangreg*, std::less<>> byLanguageId;
};

namespace {

template <typename Map>
void EraseEntriesOf(Map& map, const Ilangreg* language) {
    std::erase_if(map, [language](const auto& entry) { return entry.second == language; });
}

template <typename Map, typename Key>
Ilangreg* Find(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

Registry& Registry::GetInstance() {
    static Impl impl; // freed at unload; the languages are not touched
    static Registry registry(impl);
    return registry;
}

void Registry::Register(Ilangreg* language) {
    if (!language)
        return;
    Unregister(language);
    impl_->languages.push_back(language);
    impl_->byLexId[language->GetLexId()] = language;
    if (const MCHAR* id = language->GetLanguageId())
        impl_->byLanguageId[id] = language;
    if (const MCHAR* const* extensions = language->GetExtensions()) {
        for (; *extensions; ++extensions)
            impl_->byExtension[*extensions] = language;
    }
}

void Registry::Unregister(Ilangreg* language) {
    if (!language)
        return;
    std::erase(impl_->languages, language);
    // The entries that name it, whatever its ids are now: a key a later language took stays that
    // language's.
    EraseEntriesOf(impl_->byLexId, language);
    EraseEntriesOf(impl_->byLanguageId, language);
    EraseEntriesOf(impl_->byExtension, language);
}

Ilangreg* Registry::LookupExtension(const MCHAR* extension) {
    return extension ? Find(impl_->byExtension, std::u16string_view(extension)) : nullptr;
}

Ilangreg* Registry::LookupLanguageId(const MCHAR* id) {
    return id ? Find(impl_->byLanguageId, std::u16string_view(id)) : nullptr;
}

Ilangreg* Registry::LookupLexId(int lexId) {
    return Find(impl_->byLexId, lexId);
}

WStr Registry::GetSplashString() const {
    WStr splash;
    for (Ilangreg* language : impl_->languages)
        splash += language->GetSplashText() + WStr(u"\n");
    return splash;
}

} // namespace langreg
