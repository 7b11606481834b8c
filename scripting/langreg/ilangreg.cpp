#include "scripting/langreg/ilangreg.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zresources/resources.h"

namespace langreg {

Ilangreg::Ilangreg() = default;
Ilangreg::Ilangreg(const Ilangreg&) = default;
Ilangreg& Ilangreg::operator=(const Ilangreg&) = default;
Ilangreg::~Ilangreg() = default;

namespace {

// The library's texts follow the host's language pack from the moment it loads.
struct LanguagePackLocale {
    LanguagePackLocale() { ZarnSDK::Util::UseLanguagePackLocale(ZarnSDK::ModuleHandleOf(&kAnchor)); }
    static constexpr int kAnchor = 0;
} g_languagePackLocale;

} // namespace

} // namespace langreg
