/*
 * Resolves text paths to nodes of a table and adds, removes or switches entries. Most calls first
 * cut a schema line down to its path with SchemaPath, so a whole definition line can serve as a
 * key, and then hand the path to the node's table. Add builds a node from such a line, and Enable
 * builds on Exists, Get and Add.
 */
#include "ormundlib/util/TextIO.h"
#include "ormundlib/util/TextSplit.h"
#include "ormundlib/value/CVal.h"

#include <sstream>

namespace NOMD {

namespace {

// "#Loop.MaxNum int 9999" addresses Loop.MaxNum.
std::string_view SchemaPath(const std::string& text) {
    // The result is a view into text, so the caller's string has to outlive it.
    if (text.empty() || text[0] != '#')
        return text;
    const std::string_view rest = std::string_view(text).substr(1);
    return rest.substr(0, rest.find_first_of(" \t"));
}

CVal& NodeAt(const CRef& ref, std::string_view path) {
    if (!ref.IsValid())
        NOMD_THROW_CODE("the entry '" + std::string(path) + "' holds no node");
    return *ref;
}

} // namespace

const CVal& CVal::Get(const std::string& path) const {
    const CTable* t = GetTableRaw();
    if (!t)
        throw CExNotATable("?", type);
    const std::string_view p = SchemaPath(path);
    return NodeAt(t->Get(p), p);
}

CVal& CVal::Set(const std::string& path) {
    CTable* t = GetTableRaw();
    if (!t)
        throw CExNotATable("?", type);
    const std::string_view p = SchemaPath(path);
    return NodeAt(t->Set(p), p);
}

// Unlike Get, this returns the entry itself without testing that it holds a node.
const CRef& CVal::GetRef(const std::string& path) const {
    return GetTable().Get(SchemaPath(path));
}

CRef& CVal::SetRef(const std::string& path) {
    return SetTable().Set(path);
}

bool CVal::Exists(const std::string& path) const {
    const CTable* t = GetTableRaw();
    if (!t)
        throw CExNotATable(path, type);
    return t->Exists(SchemaPath(path));
}

bool CVal::Remove(const std::string& path, bool throwIfMissing) {
    return SetTable().Remove(SchemaPath(path), throwIfMissing);
}

bool CVal::Add(const std::string& name, const CRef& ref) {
    if (!GetTableRaw())
        throw CExNotATable("?", type);
    return SetTable().Add(SchemaPath(name), ref);
}

// Parses name, type, value and properties in that order. "#Loop.MaxNum int 9999" gives an int node
// 9999 at Loop.MaxNum with the property addDefault.
bool CVal::Add(const std::string& line) {
    if (line.empty())
        throw CEx("Error adding variable: Cannot add a variable with an empty name.");
    if (line[0] != '#')
        throw CEx("Error adding variable in formated mode: " + line +
                  ". The string definition should start with a sharp character: #");
    std::istringstream is(line.substr(1));
    std::string name;
    TextIO::ReadWord(is, name);
    // The unique_ptr frees the node if a later step throws; release hands it over only once the
    // line is fully parsed.
    auto node = std::make_unique<CVal>();
    node->ReadType(is);
    if (HasEmptyStep(name))
        throw CEx("Error adding variable: the name '" + name + "' has an empty step.");
    // A line that stops after the type leaves the value and properties as they were set up. With a
    // value, addDefault is the base and words joined by '|' are added to it; an unknown word adds
    // no bit.
    if (TextIO::SkipBlanksPeek(is) != std::char_traits<char>::eof()) {
        node->ReadValue(is, true);
        VALPROPS p = addDefault;
        std::string word;
        if (TextIO::ReadWord(is, word))
            for (const std::string& piece : Split(word, '|'))
                p = p | NameToProp(piece);
        node->props = p;
    }
    return Add(name, CRef(node.release()));
}

// An existing bool is set to true, while an existing node of another type is left alone. For "#Out
// bool false" the line is added first and the second call then turns the new node to true.
void CVal::Enable(const std::string& name) {
    if (Exists(name)) {
        if (Get(name).type == VT_BOOL)
            SetBool(name) = true;
        return;
    }
    if (name.empty())
        throw CEx("Error enabling variable: Cannot add a variable with an empty name.");
    if (name[0] == '#') {
        Add(name);
        if (Exists(name)) // a line whose entry lands elsewhere must not loop
            Enable(name);
        return;
    }
    Add(name, CRef(true, none));
}

// A missing entry counts as disabled, and one that is not a bool counts as enabled by its
// presence.
bool CVal::Enabled(const std::string& name) const {
    const std::string path(SchemaPath(name));
    if (!Exists(path))
        return false;
    const CVal& n = Get(path);
    return n.type == VT_BOOL ? n.GetBool() : true;
}

} // namespace NOMD
