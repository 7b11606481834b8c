#pragma once
// The module's own translation catalogue.

#include "platform/ZarnQtBridge/translation_loader.h"

namespace sceneship {

// The module's own catalogue "sceneship", made on first use (the module makes it at load).
ZarnSDK::QzarnTranslationLoader& ModuleTranslations();

// The text in the module's catalogue for the host's language, or the text itself.
QString Translate(const char* context, const char* text);

} // namespace sceneship
