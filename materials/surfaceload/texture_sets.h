#pragma once
// The importer's data: texture files parsed into records (base name, resolution token), classified into
// map slots by the suffix rules, and grouped by folder and material name into materials.

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

namespace surfaceload {

enum MapSlot {
    Unknown = 0,
    Ignored,
    Basecolor,
    Metalness,
    Roughness,
    Glossiness,
    Normal,
    AO,
    Opacity,
    Emission,
    Displacement,
    kSlotCount
};

// What the tree's second column shows for a file of the slot ("  Basecolor", two leading spaces).
QString SlotLabel(int slot);
// The short form in a material's summary ("col"); empty for Unknown and Ignored.
QString SlotTag(int slot);
// The last slot whose label is the text exactly; Unknown when none.
MapSlot SlotOfLabel(const QString& label);

// A rule list: the editor text split at runs of line feeds, empty parts dropped.
QStringList SplitRuleList(const QString& text);

struct ImporterRules {
    QStringList extensions;
    QStringList suffixes;
    QStringList resolutions;
    // By slot; Unknown's list stays empty.
    std::array<QStringList, kSlotCount> slots;
};

struct TextureRecord {
    QString path;
    QString folder;
    QString baseName;
    QString materialName;
    int slot = -1;
    QString resolution;
    bool resolutionInName = false;
};

// Materials are told apart by folder and name as a pair: "a" + "bwood" is not "ab" + "wood".
struct MaterialKey {
    QString folder;
    QString name;
    friend bool operator<(const MaterialKey& a, const MaterialKey& b) {
        const int f = QString::compare(a.folder, b.folder, Qt::CaseSensitive);
        return f != 0 ? f < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    }
};

struct MaterialEntry {
    QString materialName;
    std::vector<TextureRecord> textures;
};

class TextureSetStore {
public:
    // Parses one file into a record under its path (replacing one of the same path). False when its
    // extension is not accepted.
    bool AddTextureFile(const QString& path, const ImporterRules& rules);
    // Whether text ends with the resolution token, ignoring case; a token starting with a digit needs a
    // non-digit before it (2k does not end 12k).
    static bool EndsWithToken(const QString& text, const QString& token);
    // Strips the first item of the list that the name ends with (and one separator before it).
    static bool MatchSlotList(QString& name, const QStringList& items);
    MapSlot ClassifyTextureFile(TextureRecord& record, const ImporterRules& rules);
    // Classifies every record afresh and regroups materials and exceptions; records of a disabled
    // resolution are left out of both.
    void Rebuild(const ImporterRules& rules);

    void Clear() {
        records_.clear();
        resolutions_.clear();
    }
    bool RemoveRecord(const QString& path) { return records_.erase(path) > 0; }
    void SetResolutionEnabled(const QString& token, bool enabled) { resolutions_[token] = enabled; }

    const std::map<QString, TextureRecord>& Records() const { return records_; }
    const std::map<QString, bool>& Resolutions() const { return resolutions_; }
    const std::map<MaterialKey, MaterialEntry>& Materials() const { return materials_; }
    // "Ignored" and "Unknown" records.
    const std::map<QString, std::vector<TextureRecord>>& Exceptions() const { return exceptions_; }

private:
    std::map<QString, TextureRecord> records_;
    QString lastFolder_; // the folder of the file added last
    std::map<QString, bool> resolutions_;
    std::map<MaterialKey, MaterialEntry> materials_;
    std::map<QString, std::vector<TextureRecord>> exceptions_;
};

} // namespace surfaceload
