/*
 * Finds a module's catalogue among the embedded resources and registers it with the application,
 * at most once per loader. The constructor tries at once if an application exists; otherwise a
 * later Install does it, and the destructor takes the translator out again.
 */
#include "platform/ZarnQtBridge/translation_loader.h"

#include <QCoreApplication>
#include <QLocale>

namespace ZarnSDK {

QzarnTranslationLoader::QzarnTranslationLoader(const QString& catalogue, QObject* parent)
    : QObject(parent), catalogue_(catalogue) {
    if (QCoreApplication::instance())
        Install();
}

QzarnTranslationLoader::~QzarnTranslationLoader() {
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::removeTranslator(&translator_);
}

QString QzarnTranslationLoader::HostLanguage() {
    QString name = QLocale::system().name();
    if (name.isEmpty() || name == QLatin1String("C"))
        return QStringLiteral("en-US");
    // QLocale writes "fr_FR", the catalogue names want "fr-FR".
    return name.replace(u'_', u'-');
}

QString QzarnTranslationLoader::CataloguePath(const QString& language) const {
    return QStringLiteral(":/__qzarn_translations/") + catalogue_ + u'_' + language + QStringLiteral(".qm");
}

bool QzarnTranslationLoader::Install(const QString& language) {
    // Once a catalogue is installed, further calls return true whatever language they name.
    if (installed_ || !QCoreApplication::instance())
        return installed_;
    // A failed load leaves installed_ false, so another language can still be tried.
    if (!translator_.load(CataloguePath(language)))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

} // namespace ZarnSDK
