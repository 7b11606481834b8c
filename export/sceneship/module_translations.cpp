/*
 * Looks texts up in the module's own catalogue; Translate calls Install before each lookup, and Qt
 * gives the text itself back when it finds no translation.
 */
#include "export/sceneship/module_translations.h"

#include <QCoreApplication>

namespace sceneship {

ZarnSDK::QzarnTranslationLoader& ModuleTranslations() {
    static ZarnSDK::QzarnTranslationLoader loader(QStringLiteral("sceneship"));
    return loader;
}

QString Translate(const char* context, const char* text) {
    ModuleTranslations().Install();
    return QCoreApplication::translate(context, text);
}

} // namespace sceneship
