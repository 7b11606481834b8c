/*
 * Sorts texture files into materials by the ends of their names. AddTextureFile strips extension,
 * suffixes and resolution and stores one record per path. Rebuild classifies a copy of each
 * record, which strips the slot word, and groups the copies by folder and material name. The
 * records stay as added, so Rebuild can run again when slot rules or resolution flags change.
 * Adding and classifying both enter tokens in the shared resolution flags, and Rebuild leaves out
 * files whose token is off.
 */
#include "materials/surfaceload/texture_sets.h"

#include <QRegularExpression>

namespace surfaceload {

namespace {

struct SlotText {
    const char* label;
    const char* tag;
};

// The position in this table is the MapSlot value, so the rows must stay in the order of that
// enum.
constexpr std::array<SlotText, kSlotCount> kSlots = {{{"  Unknown", ""},
                                                      {"  Ignored", ""},
                                                      {"  Basecolor", "col"},
                                                      {"  Metalness", "met"},
                                                      {"  Roughness", "rgh"},
                                                      {"  Glossiness", "glo"},
                                                      {"  Normal", "nrm"},
                                                      {"  AO", "ao"},
                                                      {"  Opacity", "opc"},
                                                      {"  Emission", "em"},
                                                      {"  Displacement", "dis"}}};

// ASCII digits are settled by range. Beyond ASCII the Unicode category decides, so an Arabic-Indic
// digit counts too.
bool IsDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit);
}

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EndsWithIgnoringCase(const QString& text, const QString& end) {
    // Most tests fail at the last character: two ASCII characters that differ without regard to case
    // settle it (other characters may fold to ASCII ones and go to the full comparison).
    if (end.isEmpty() || text.size() < end.size())
        return end.isEmpty();
    // Neither text is empty here, as back() needs: end was tested and text is at least as long.
    // "a_2K" and "2k" agree in their last letter once lowered, so the full comparison decides.
    const char16_t a = text.back().unicode(), b = end.back().unicode();
    if (a < 0x80 && b < 0x80 && AsciiLower(a) != AsciiLower(b))
        return false;
    return text.endsWith(end, Qt::CaseInsensitive);
}

// One trailing "-", "_" or " ", in the order given.
bool StripSeparator(QString& text, const char16_t* order) {
    // The order text ends at its zero character. At most one separator goes per call: "a__"
    // becomes "a_".
    for (const char16_t* c = order; *c; ++c) {
        if (text.endsWith(QChar(*c))) {
            text.chop(1);
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// The texts made once: every file of a tree shows one.
struct SlotTexts {
    SlotTexts() {
        for (size_t s = 0; s < kSlots.size(); ++s) {
            labels[s] = QString::fromLatin1(kSlots[s].label);
            tags[s] = QString::fromLatin1(kSlots[s].tag);
        }
    }
    std::array<QString, kSlotCount> labels;
    std::array<QString, kSlotCount> tags;
};

const SlotTexts& Texts() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static const SlotTexts texts;
    return texts;
}

// Calls Texts() during static initialisation, so the texts need not be built at the first label
// shown.
[[maybe_unused]] const SlotTexts& g_slotTexts = Texts();

} // namespace

QString SlotLabel(int slot) {
    return slot >= 0 && slot < kSlotCount ? Texts().labels[static_cast<size_t>(slot)] : QString();
}

QString SlotTag(int slot) {
    return slot >= 0 && slot < kSlotCount ? Texts().tags[static_cast<size_t>(slot)] : QString();
}

// Compares the whole label with its leading spaces. Text that fits no label gives Unknown, the
// same result as the label of Unknown itself.
MapSlot SlotOfLabel(const QString& label) {
    MapSlot found = Unknown;
    for (int s = 0; s < kSlotCount; ++s) {
        if (label == SlotLabel(s))
            found = static_cast<MapSlot>(s);
    }
    return found;
}

// Items are parted by line feeds only, so spaces inside them stay: "a b\n\nc\n" gives "a b" and
// "c".
QStringList SplitRuleList(const QString& text) {
    static const QRegularExpression lineFeeds(QStringLiteral("\n+"));
    return text.split(lineFeeds, Qt::SkipEmptyParts);
}

// Returns false and stores nothing when no extension of the rules fits. A path added again
// replaces its record. The name is cut with the rules given here, so new extension or suffix rules
// act only on files added afterwards.
bool TextureSetStore::AddTextureFile(const QString& path, const ImporterRules& rules) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // The files of a folder come together: they share one text of it.
    const QStringView folderPart = slash < 0 ? QStringView(path) : QStringView(path).left(slash);
    if (folderPart != lastFolder_)
        lastFolder_ = folderPart.toString();
    const QString folder = lastFolder_;
    QString file = slash < 0 ? path : path.mid(slash + 1);

    bool accepted = false;
    for (const QString& ext : rules.extensions) {
        // "." and the extension, without building that text for every file.
        const qsizetype dot = file.size() - ext.size() - 1;
        // For "SHOT.PNG" and png the dot must be at 8 - 3 - 1 = 4. A negative position means the
        // name is too short, and testing it first keeps the index valid.
        if (dot >= 0 && file[dot] == u'.' && EndsWithIgnoringCase(file, ext)) {
            file.chop(ext.size() + 1);
            accepted = true;
            break;
        }
    }
    if (!accepted)
        return false;

    QString resolution;
    // Strips in passes until one changes nothing, because each cut can bring another ending to the
    // end: "x_2k_4k" becomes "x_2k" and then "x". Each repeated pass has shortened the name, so
    // the loop ends.
    for (;;) {
        bool changed = false;
        for (const QString& suffix : rules.suffixes) {
            // An empty suffix fits any text, so without this test changed would be set in each
            // pass and the loop would not end.
            if (!suffix.isEmpty() && EndsWithIgnoringCase(file, suffix)) {
                file.chop(suffix.size());
                changed = true;
            }
        }
        for (const QString& token : rules.resolutions) {
            if (!token.isEmpty() && EndsWithToken(file, token)) {
                file.chop(token.size());
                // A later cut overwrites an earlier one, so the token furthest left in the name is
                // kept.
                resolution = token;
                changed = true;
            }
        }
        // A plain assignment: adding a file switches its resolution on again even if it had been
        // switched off.
        if (!resolution.isEmpty())
            resolutions_[resolution] = true;
        // A removed separator may uncover another suffix or token, so the next pass runs even if
        // nothing else was cut.
        if (StripSeparator(file, u"_- "))
            continue;
        if (!changed)
            break;
    }
    // Folders list their files in order: the end is where a new path usually goes.
    records_.insert_or_assign(
        records_.end(), path,
        TextureRecord{path, folder, file, QString(), -1, resolution, !resolution.isEmpty()});
    return true;
}

bool TextureSetStore::EndsWithToken(const QString& text, const QString& token) {
    if (token.isEmpty() || !EndsWithIgnoringCase(text, token))
        return false;
    if (text.size() == token.size())
        return true;
    // The digit rule is only for tokens that begin with a digit. One such as "hd" may follow any
    // character.
    if (!IsDigit(token.front()))
        return true;
    // The text is longer than the token here, so there is a character before it. In "a12k" with 2k
    // that is index 4 - 2 - 1 = 1, the digit 1, and the match is refused.
    return !IsDigit(text[text.size() - token.size() - 1]);
}

// On a match the item and one separator are cut from name itself. Without a match name is
// unchanged, so the caller can go on to the next list with it.
bool TextureSetStore::MatchSlotList(QString& name, const QStringList& items) {
    QString replaced;
    for (const QString& given : items) {
        // Copied only when there is a space to make an underscore.
        const QString* item = &given;
        if (given.contains(u' ')) {
            replaced = QString(given).replace(u' ', u'_');
            item = &replaced;
        }
        if (!item->isEmpty() && EndsWithIgnoringCase(name, *item)) {
            name.chop(item->size());
            StripSeparator(name, u"-_ ");
            return true;
        }
    }
    return false;
}

MapSlot TextureSetStore::ClassifyTextureFile(TextureRecord& record, const ImporterRules& rules) {
    record.materialName = record.baseName;
    record.materialName.replace(u' ', u'_');
    // The first list with a match decides. Ignored is tried first, so its words win over the same
    // ending in a map slot. Unknown has no place here because it is what remains.
    static constexpr MapSlot kOrder[] = {Ignored, Basecolor, Metalness, Roughness, Glossiness,
                                         Normal,  AO,        Opacity,   Emission,  Displacement};
    MapSlot slot = Unknown;
    for (MapSlot s : kOrder) {
        if (MatchSlotList(record.materialName, rules.slots[static_cast<size_t>(s)])) {
            slot = s;
            break;
        }
    }
    record.slot = slot;
    if (!record.resolution.isEmpty()) {
        // The token was cut from the end of the file name, so it is put back to keep wood_2k and
        // wood_4k apart. When the flag is false, the token still stands in the name and must not
        // be added twice.
        if (record.resolutionInName)
            record.materialName.append(u'_').append(record.resolution);
        return slot;
    }
    QString found;
    for (const QString& token : rules.resolutions) {
        if (EndsWithToken(record.materialName, token))
            found = token;
    }
    if (!found.isEmpty()) {
        // try_emplace leaves an existing flag alone, so classifying again does not switch on a
        // resolution that was switched off.
        resolutions_.try_emplace(found, true);
        record.resolution = found;
    }
    return slot;
}

void TextureSetStore::Rebuild(const ImporterRules& given) {
    materials_.clear();
    exceptions_.clear();
    // The slot items with their spaces made underscores once, not once per file; matching is the same.
    ImporterRules rules = given;
    // ClassifyTextureFile makes the same change in the names, so both sides of the comparison use
    // underscores.
    for (QStringList& items : rules.slots) {
        for (QString& item : items)
            item.replace(u' ', u'_');
    }
    // Records come in path order, so the files of one material mostly follow each other.
    auto last = materials_.end();
    for (const auto& [path, stored] : records_) {
        // Classification cuts the name and may set the resolution, so it works on a copy and the
        // next rebuild starts from the record as added.
        TextureRecord copy = stored;
        ClassifyTextureFile(copy, rules);
        if (!copy.resolution.isEmpty()) {
            auto [it, added] = resolutions_.try_emplace(copy.resolution, false);
            // Tested before the grouping, so a file of a switched-off resolution appears neither
            // among the materials nor among the exceptions.
            if (!it->second)
                continue;
        }
        if (copy.slot == Unknown) {
            exceptions_[QStringLiteral("Unknown")].push_back(copy);
        } else if (copy.slot == Ignored) {
            exceptions_[QStringLiteral("Ignored")].push_back(copy);
        } else {
            // The entry of the previous file is used again when folder and name both agree.
            // Otherwise try_emplace finds or makes the entry, so a file that comes after those of
            // another material still joins its own.
            if (last == materials_.end() || last->first.name != copy.materialName ||
                last->first.folder != copy.folder)
                last = materials_.try_emplace(MaterialKey{copy.folder, copy.materialName}).first;
            MaterialEntry& entry = last->second;
            entry.materialName = copy.materialName;
            // The copy is given away here, so its name has to be read before this line.
            entry.textures.push_back(std::move(copy));
        }
    }
}

} // namespace surfaceload
