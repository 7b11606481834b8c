/*
 * Keeps the glTF options in one process-wide object and moves them between memory, the host's
 * configuration, JSON and scripts. The first GetInstance call loads the configuration; after that,
 * changes stay in memory until SaveTozarnINI is called. ToJson and FlagFromJson are the shared
 * core of the text and file forms. Script calls arrive at Dispatch with a function id, which picks
 * the method to run on that same object, so scripts and the exporter see the same flag.
 */
#include "export/sceneship/gltf_export_options.h"

#include "export/sceneship/exporters.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zsettings/configmanager.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

constexpr char16_t kSection[] = u"glTF Export Options";
constexpr char16_t kFlagKey[] = u"ShellMaterialUseBakedMtl";
constexpr char16_t kFolderKey[] = u"LastExportDir";
const QString kJsonMember = QStringLiteral("ShellMaterialUseBakedMtl");

QString ToQString(const WStr& s) {
    return QString::fromUtf16(s.data(), s.Length());
}

// The flag alone goes into the JSON; the last export folder is kept in the configuration only.
QByteArray ToJson(bool flag) {
    QJsonObject object;
    object.insert(kJsonMember, flag);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool FlagFromJson(const QByteArray& bytes, bool& flag) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Text that does not parse, empty text included, gives a null document.
    if (document.isNull()) {
        qDebug("QVX_GLTF_ExportOptions: Invalid JSON.");
        return false;
    }
    // Nothing to take is no failure: "[]" and "{}" both return true and leave the flag as it was.
    if (!document.isObject() || !document.object().contains(kJsonMember))
        return true;
    const QJsonValue value = document.object().value(kJsonMember);
    // Checked before converting, since toBool would quietly turn a number such as 1 into false.
    if (!value.isBool()) {
        qDebug("QVX_GLTF_ExportOptions: ShellMaterialUseBakedMtl is not a JSON boolean.");
        return false;
    }
    flag = value.toBool();
    return true;
}

} // namespace

QVX_GLTF_ExportOptions& QVX_GLTF_ExportOptions::GetInstance() {
    static QVX_GLTF_ExportOptions options = [] {
        QVX_GLTF_ExportOptions made;
        // The result is not needed: without a section the member defaults stand. Loading inside
        // the initializer means no caller sees the object before its values are in.
        made.LoadFromzarnINI();
        return made;
    }();
    return options;
}

bool QVX_GLTF_ExportOptions::LoadFromzarnINI() {
    ConfigManager& config = ConfigManager::GetInstance();
    if (!config.sectionExists(kSection))
        return false;
    // Selects the section for the key calls that follow, which name no section themselves.
    config.setSection(kSection);
    int flag = 1;
    config.getInt(kFlagKey, flag);
    // A stored 0 means false and any other number true, so 2 reads as true; saving writes 1 or 0.
    ShellMaterialUseBakedMtl = flag != 0;
    if (config.keyExists(kFolderKey))
        config.getString(kFolderKey, LastExportDir);
    return true;
}

void QVX_GLTF_ExportOptions::SaveTozarnINI() const {
    ConfigManager& config = ConfigManager::GetInstance();
    config.setSection(kSection);
    config.putInt(kFlagKey, ShellMaterialUseBakedMtl ? 1 : 0);
    config.putString(kFolderKey, LastExportDir);
}

WStr QVX_GLTF_ExportOptions::ToJsonText() const {
    return WStr::FromUTF8(ToJson(ShellMaterialUseBakedMtl).toStdString());
}

bool QVX_GLTF_ExportOptions::FromJsonText(const WStr& text) {
    return FlagFromJson(QByteArray::fromStdString(text.ToUTF8()), ShellMaterialUseBakedMtl);
}

bool QVX_GLTF_ExportOptions::ToJsonFile(const WStr& fileName) const {
    // Through a temporary beside it: a write that fails leaves the old file as it was.
    const QByteArray json = ToJson(ShellMaterialUseBakedMtl);
    std::string error;
    if (!ZarnSDK::Util::ReplaceFileContents(ZarnSDK::Util::ToFsPath(fileName.str()),
                                            std::string_view(json.constData(), std::size_t(json.size())),
                                            &error)) {
        qDebug("QVX_GLTF_ExportOptions: Couldn't open JSON save file.");
        qDebug("%s: %s", fileName.ToUTF8().c_str(), error.c_str());
        return false;
    }
    return true;
}

bool QVX_GLTF_ExportOptions::FromJsonFile(const WStr& fileName) {
    QFile file(ToQString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("QVX_GLTF_ExportOptions: Couldn't open JSON load file.");
        return false;
    }
    return FlagFromJson(file.readAll(), ShellMaterialUseBakedMtl);
}

namespace {

// These ids tie the declaration below to the cases in Dispatch; a function added to one needs the
// other. Ids 0 and 1 serve the property and are not listed among the functions.
enum OptionFunction : FunctionID {
    kGetFlag = 0,
    kSetFlag = 1,
    kSaveToIni = 2,
    kLoadFromIni = 3,
    kToJsonStr = 4,
    kFromJsonStr = 5,
    kToJsonFile = 6,
    kFromJsonFile = 7,
};

constexpr unsigned kFunctionFlags = 1;

// The argument of a call; reading a missing one throws the host's out-of-range exception.
const FPValue& Argument(FPParams* p, int i) {
    // Takes the place of a null argument list, so that case fails the same way as a list that is
    // too short. Static, because the returned reference points into a list.
    static FPParams none;
    return (p ? p : &none)->params[i];
}

class QVX_GLTF_ExportInterface : public FPStaticInterface {
public:
    // Declares six functions and one property that can be read and set, on the glTF exporter's
    // class descriptor, which is created here if it does not exist yet. The flags for writing
    // settings and files sit on saveTozarnINI and on the file name of toJsonFile alone.
    QVX_GLTF_ExportInterface()
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x2adf5919, 0x2a0740d8),
              u"GLTFExportOptions",
              0,
              &sceneship::GltfExportClassDesc(),
              0,
              {
                  {kSaveToIni,
                   u"saveTozarnINI",
                   0,
                   TYPE_VOID,
                   -1,
                   kFunctionFlags | FP_WRITES_HOST_SETTINGS,
                   {}},
                  {kLoadFromIni, u"loadFromzarnINI", 0, TYPE_bool, -1, kFunctionFlags, {}},
                  {kToJsonStr, u"toJsonStr", 0, TYPE_TSTR_BV, -1, kFunctionFlags, {}},
                  {kFromJsonStr,
                   u"fromJsonStr",
                   0,
                   TYPE_bool,
                   -1,
                   kFunctionFlags,
                   {{u"jsonStr", 0, TYPE_TSTR_BV}}},
                  {kToJsonFile,
                   u"toJsonFile",
                   0,
                   TYPE_bool,
                   -1,
                   kFunctionFlags,
                   {{u"fileName", 0, TYPE_FILENAME, -1, FPP_WRITES_FILE}}},
                  {kFromJsonFile,
                   u"fromJsonFile",
                   0,
                   TYPE_bool,
                   -1,
                   kFunctionFlags,
                   {{u"fileName", 0, TYPE_FILENAME}}},
              },
              {{kGetFlag, kSetFlag, u"ShellMaterialUseBakedMtl", 1, TYPE_bool}},
              {}}) {}

protected:
    // A method that returns false still gives FPS_OK; its failure is the false in result. The set
    // and save cases leave result untouched. Arguments are read before the method runs, so a
    // missing one changes no option.
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
        switch (fid) {
        case kGetFlag:
            result = FPValue::Bool(options.GetShellMaterialUseBakedMtl());
            return FPS_OK;
        case kSetFlag:
            options.SetShellMaterialUseBakedMtl(Argument(p, 0).AsBool());
            return FPS_OK;
        case kSaveToIni:
            options.SaveTozarnINI();
            return FPS_OK;
        case kLoadFromIni:
            result = FPValue::Bool(options.LoadFromzarnINI());
            return FPS_OK;
        case kToJsonStr:
            result = FPValue::String(options.ToJsonText(), TYPE_TSTR_BV);
            return FPS_OK;
        case kFromJsonStr:
            result = FPValue::Bool(options.FromJsonText(Argument(p, 0).AsString()));
            return FPS_OK;
        case kToJsonFile:
            result = FPValue::Bool(options.ToJsonFile(Argument(p, 0).AsString()));
            return FPS_OK;
        case kFromJsonFile:
            result = FPValue::Bool(options.FromJsonFile(Argument(p, 0).AsString()));
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
    }
};

} // namespace

namespace sceneship {

FPInterface& GltfExportOptionsInterface() {
    static QVX_GLTF_ExportInterface published;
    return published;
}

} // namespace sceneship
