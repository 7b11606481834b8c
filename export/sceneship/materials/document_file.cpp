/*
 * Writes a material document to disk in two passes and validates it. SaveMaterialDocument has the
 * library write a temporary file, then CopyWithoutIncludes filters that into the final path.
 * Failures of writing and of validation are both added to the translation report and make the
 * result false.
 */
#include "export/sceneship/materials/document_file.h"

#include "export/sceneship/materials/translation_state.h"

#include <MaterialXFormat/XmlIo.h>

#include <QFile>
#include <QTextStream>

namespace sceneship {

namespace {

// Copies the lines of from into to, leaving out include lines, so that the document stands alone.
bool CopyWithoutIncludes(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream reader(&in);
    QTextStream writer(&out);
    QString line;
    while (reader.readLineInto(&line))
        if (!line.contains(QLatin1String("<xi:include")))
            writer << line << '\n';
    writer.flush();
    const bool ok = writer.status() == QTextStream::Ok && out.error() == QFileDevice::NoError;
    out.close();
    // The error is looked at again after closing, because buffered bytes may reach the disk only
    // then. A file that may be incomplete is removed, and the temporary stays.
    if (!ok || out.error() != QFileDevice::NoError) {
        out.remove();
        return false;
    }
    in.close();
    in.remove();
    return true;
}

} // namespace

bool SaveMaterialDocument(const MaterialX::DocumentPtr& document, const QString& path) {
    std::string& report = TranslationState().TranslationReport;
    const QString temporary = path + QLatin1String(".tmp");
    bool written = false;
    try {
        MaterialX::XmlWriteOptions options;
        options.writeXIncludeEnable = true;
        MaterialX::writeToXmlFile(document, temporary.toStdString(), &options);
        written = CopyWithoutIncludes(temporary, path);
        if (!written)
            report += "Cannot write material document: " + path.toStdString() + "\n";
    } catch (const MaterialX::Exception& e) {
        report += "Cannot write material document: " + std::string(e.what()) + "\n";
    }

    std::string message;
    // Runs even when writing failed, so the report can hold both problems. An invalid document
    // leaves its written file in place.
    const bool valid = document->validate(&message);
    if (!valid)
        report += "Validation failed:\n" + message;
    return written && valid;
}

} // namespace sceneship
