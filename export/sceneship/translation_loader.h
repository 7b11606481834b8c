#pragma once
// Installs a module's compiled translation catalogue for a language into the application. Catalogues
// are embedded under ":/__qzarn_translations/<catalogue>_<language>.qm", languages written "fr-FR".

#include <QString>
#include <QTranslator>

class QzarnTranslationLoader {
public:
    explicit QzarnTranslationLoader(QString catalogue) : catalogue_(std::move(catalogue)) {}
    ~QzarnTranslationLoader();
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

namespace sceneship {

// The module's own catalogue "sceneship", made on first use (the module makes it at load).
QzarnTranslationLoader& ModuleTranslations();

// The text in the module's catalogue for the host's language, or the text itself.
QString Translate(const char* context, const char* text);

} // namespace sceneship
