/*
 * Picks the host's language, loads the matching embedded catalogue into a translator and registers
 * that with the Qt application. Translate() attempts the installation on each call, so texts can
 * be requested before an application exists and are still translated later.
 */
#include "export/sceneship/translation_loader.h"

#include <QCoreApplication>
#include <QLocale>

QzarnTranslationLoader::~QzarnTranslationLoader() {
    // The function-local static loader can outlive the application, in which case there is nothing
    // left to unregister from.
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::removeTranslator(&translator_);
}

QString QzarnTranslationLoader::HostLanguage() {
    QString name = QLocale::system().name();
    if (name.isEmpty() || name == QLatin1String("C"))
        return QStringLiteral("en-US");
    return name.replace(u'_', u'-');
}

QString QzarnTranslationLoader::CataloguePath(const QString& language) const {
    return QStringLiteral(":/__qzarn_translations/") + catalogue_ + u'_' + language + QStringLiteral(".qm");
}

bool QzarnTranslationLoader::Install(const QString& language) {
    // Once a catalogue is installed, later calls return true without looking at the language.
    if (installed_ || !QCoreApplication::instance())
        return installed_;
    if (!translator_.load(CataloguePath(language)))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

namespace sceneship {

QzarnTranslationLoader& ModuleTranslations() {
    static QzarnTranslationLoader loader(QStringLiteral("sceneship"));
    return loader;
}

QString Translate(const char* context, const char* text) {
    ModuleTranslations().Install();
    return QCoreApplication::translate(context, text);
}

} // namespace sceneship
