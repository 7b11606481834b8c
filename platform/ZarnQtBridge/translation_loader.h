#pragma once
// Installs a module's compiled translation catalogue for a language into the application. Catalogues
// are embedded under ":/__qzarn_translations/<catalogue>_<language>.qm", languages written "fr-FR".

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

#include <QObject>
#include <QString>
#include <QTranslator>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT QzarnTranslationLoader : public QObject {
    Q_OBJECT
public:
    // Installs the catalogue of the host's language at once when an application exists (modules make
    // their loader while they load); otherwise at the first Install.
    explicit QzarnTranslationLoader(const QString& catalogue, QObject* parent = nullptr);
    ~QzarnTranslationLoader() override;
    QzarnTranslationLoader(const QzarnTranslationLoader&) = delete;
    QzarnTranslationLoader& operator=(const QzarnTranslationLoader&) = delete;

    // Loads and installs the catalogue of the language once an application exists; true when it is
    // installed. A language without a catalogue installs nothing: texts stay as written.
    bool Install(const QString& language = HostLanguage());
    // The language of the host's user interface: the system locale's, "en-US" when it has none.
    static QString HostLanguage();
    // The resource path of the catalogue of a language.
    QString CataloguePath(const QString& language) const;

private:
    QString catalogue_;
    QTranslator translator_;
    bool installed_ = false;
};

} // namespace ZarnSDK
