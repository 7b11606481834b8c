#pragma once
// Typed node of the engine's value tree. A node holds one value of a fixed type or is a table of named
// entries (shared handles to other nodes) addressed by dotted paths such as "Loop.MaxNum". A node may
// be computed: it names the nodes it depends on and recomputes lazily on the next read after one of
// them changed. The tree takes no locks, and reads may recompute, so one tree is used by one thread
// at a time.

#include "ormundlib/math/CBox2D.h"
#include "ormundlib/math/CBox3D.h"
#include "ormundlib/math/CMatrix3.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/util/CEx.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CRef.h"
#include "ormundlib/value/CTable.h"
#include "ormundlib/value/CVersion.h"
#include "ormundlib/value/ValTypes.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace NOMD {

class COrmund;
class CMultiMeshUV;
class CSubMesh;

class UVSOLVE_EXPORT CVal {
public:
    // The value-tree exceptions keep the data they were built from.
    class UVSOLVE_EXPORT CExBadType : public CEx {
    public:
        CExBadType(std::string path, VALTYPES expected, VALTYPES present);
        std::string path;
        VALTYPES expected;
        VALTYPES present;
    };
    class UVSOLVE_EXPORT CExNotATable : public CEx {
    public:
        CExNotATable(std::string path, VALTYPES type);
        std::string path;
        VALTYPES type;
    };
    class UVSOLVE_EXPORT CExUnknownType : public CEx {
    public:
        explicit CExUnknownType(std::string name);
        std::string name;
    };
    class UVSOLVE_EXPORT CExNotFound : public CEx {
    public:
        explicit CExNotFound(std::string name);
        CExNotFound(std::string name, std::string message);
        std::string name;
    };
    class UVSOLVE_EXPORT CExBadArrayIndex : public CEx {
    public:
        CExBadArrayIndex(std::uint64_t index, std::uint64_t largest);
        std::uint64_t index;
        std::uint64_t largest;
    };
    class UVSOLVE_EXPORT CExMisformedPath : public CEx {
    public:
        explicit CExMisformedPath(std::string path);
        std::string path;
    };

    using UpdateFunction = void (*)(CVal*);

    struct SDGDep {
        CRef ref;              // the source node, when given by handle
        std::string source;    // otherwise its path; each leading '<' climbs one owner up
        std::string childPath; // for a grand-children dependency: the path inside every source entry
    };

    CVal();
    CVal(VALTYPES type, VALPROPS props);
    CVal(const int& v, VALPROPS props);
    CVal(const float& v, VALPROPS props);
    CVal(const double& v, VALPROPS props);
    CVal(const std::string& v, VALPROPS props);
    CVal(const char* v, VALPROPS props);
    CVal(const bool& v, VALPROPS props);
    CVal(const std::vector<int>& v, VALPROPS props);
    CVal(const std::vector<float>& v, VALPROPS props);
    CVal(const std::vector<double>& v, VALPROPS props);
    CVal(const std::vector<std::string>& v, VALPROPS props);
    CVal(const std::vector<bool>& v, VALPROPS props);
    CVal(const CBox2D& v, VALPROPS props);
    CVal(const CBox3D& v, VALPROPS props);
    CVal(const CVector3& v, VALPROPS props);
    CVal(const CMatrix3& v, VALPROPS props);
    // Copies the entry list: names and handles, the entry nodes shared.
    CVal(const CTable& v, VALPROPS props);
    // Type name then value, in the file form. Read on its own (not as an entry of a table being read),
    // the value must end the text. One read may take what the text reader's budget allows
    // (TextIO::ReadScope) for the run-length lists of its arrays.
    explicit CVal(std::istream& is);
    // Same stamp, deep copy of the value; the recompute callback is not copied.
    CVal(const CVal& s);

    // Virtual slots, in this order; derived classes append theirs after them.
    virtual ~CVal();
    virtual CVal& operator=(const CVal& s);
    // A new plain CVal with a deep copy; the caller adopts it into a CRef.
    virtual CVal* Clone() const;
    virtual bool operator==(const CVal& o) const;
    virtual bool operator!=(const CVal& o) const;
    virtual void WriteTo(std::ostream& os) const;
    virtual void ReadFrom(std::istream& is);
    virtual void UpdateIfNeeded() const;
    virtual void Update();
    virtual bool IsUpToDate() const;

    // Heap bytes the node owns beyond its own object, as the allocator holds them: its arrays and
    // texts, its dependency records and, for a table, the entries with their nodes (counted as plain
    // nodes; the fields of derived classes are theirs to count).
    std::uint64_t GetOwnedBytes() const;
    // Whether the node's table and members are still to be made (see DeferMembers).
    bool MembersDeferred() const { return membersDeferred; }

    VALTYPES GetType() const { return type; }
    VALPROPS GetProps() const { return props; }
    VALPROPS& SetProps() { return props; }
    VALPROPS AddProp(VALPROPS p) { return props = props | p; }
    CVersion GetVersion() const { return version; }
    void IncrementVersion() { version++; }
    // The table of a table node (null otherwise), without update.
    CTable* GetTableRaw() const;
    void SetUpdateFunction(UpdateFunction f) { updateFunction = f; }
    static bool IsConvertibleTo(VALTYPES from, VALTYPES to, bool allowTable);
    void CopyValue(const CVal& source);

    // Typed reads. The parameterless forms bring the node up to date first; the path forms find the
    // node, test the conversion rule and return copies.
    int GetInt() const;
    int GetInt(const std::string& path) const;
    float GetFloat() const;
    float GetFloat(const std::string& path) const;
    double GetDouble() const;
    double GetDouble(const std::string& path) const;
    bool GetBool() const;
    bool GetBool(const std::string& path) const;
    const std::string& GetString() const;
    std::string GetString(const std::string& path) const;
    const std::vector<int>& GetInts() const;
    std::vector<int> GetInts(const std::string& path) const;
    std::vector<float> GetFloats() const;
    std::vector<float> GetFloats(const std::string& path) const;
    std::vector<double> GetDoubles() const;
    std::vector<double> GetDoubles(const std::string& path) const;
    const std::vector<std::string>& GetStrings() const;
    std::vector<std::string> GetStrings(const std::string& path) const;
    const std::vector<bool>& GetBools() const;
    std::vector<bool> GetBools(const std::string& path) const;
    CBox3D GetBox3D() const;
    CBox3D GetBox3D(const std::string& path) const;
    CVector3 GetVector3D() const;
    CVector3 GetVector3D(const std::string& path) const;
    CMatrix3 GetMatrix3D() const;
    CMatrix3 GetMatrix3D(const std::string& path) const;
    CBox2D GetBox2D() const;
    CBox2D GetBox2D(const std::string& path) const;
    const CTable& GetTable() const;
    const CTable& GetTable(const std::string& path) const;
    // The stored arrays themselves, for large data.
    const std::vector<int>& GetIntsRaw() const;
    std::vector<double>& GetDoublesNoConv();
    std::vector<float>& GetFloatsNoConv();

    // Typed writes: the type must match exactly; the version steps and the stored value is returned.
    int& SetInt();
    int& SetInt(const std::string& path);
    float& SetFloat();
    float& SetFloat(const std::string& path);
    double& SetDouble();
    double& SetDouble(const std::string& path);
    bool& SetBool();
    bool& SetBool(const std::string& path);
    std::string& SetString();
    std::string& SetString(const std::string& path);
    std::vector<int>& SetInts();
    std::vector<int>& SetInts(const std::string& path);
    std::vector<float>& SetFloats();
    std::vector<float>& SetFloats(const std::string& path);
    std::vector<double>& SetDoubles();
    std::vector<double>& SetDoubles(const std::string& path);
    std::vector<std::string>& SetStrings();
    std::vector<std::string>& SetStrings(const std::string& path);
    std::vector<bool>& SetBools();
    std::vector<bool>& SetBools(const std::string& path);
    CBox3D& SetBox3D();
    CBox3D& SetBox3D(const std::string& path);
    CVector3& SetVector3D();
    CVector3& SetVector3D(const std::string& path);
    CMatrix3& SetMatrix3D();
    CMatrix3& SetMatrix3D(const std::string& path);
    CBox2D& SetBox2D();
    CBox2D& SetBox2D(const std::string& path);
    CTable& SetTable();
    CTable& SetTable(const std::string& path);

    // Path access on a table node. A text starting with '#' stands for the path after it, up to the
    // first blank (schema-line form). Only Add creates entries.
    const CVal& Get(const std::string& path) const;
    CVal& Set(const std::string& path);
    const CRef& GetRef(const std::string& path) const;
    CRef& SetRef(const std::string& path);
    bool Exists(const std::string& path) const;
    bool Remove(const std::string& path, bool throwIfMissing);
    bool Add(const std::string& name, const CRef& ref);
    // "#" name type [default [prop|prop...]]
    bool Add(const std::string& schemaLine);
    void Enable(const std::string& name);
    bool Enabled(const std::string& name) const;

    // Owner link.
    const CVal& GetParent() const;
    CVal& SetParent();
    void SetParent(CVal* owner);
    bool ParentIsSet() const { return parent != nullptr; }
    // The owner seen as the engine, the mesh with islands or an island (checked down-casts, null for
    // an owner of another class); defined beside those classes. Without an owner the reading forms
    // raise the "get" text of GetParent, the writing forms the "set" text of SetParent.
    COrmund& GetOwnerOrmund() const;
    const CMultiMeshUV* GetOwnerMesh() const;
    CMultiMeshUV* GetOwnerMesh();
    CSubMesh* GetParentSubMesh() const;
    // The nearest ancestor (owner, owner's owner, ...) of class T.
    template <class T>
    T& GetParentOfType() const {
        for (CVal* p = parent; p; p = p->parent)
            if (T* t = dynamic_cast<T*>(p))
                return *t;
        throw CEx("Parent of given type not found while walking up CVal Tree.");
    }

    // Dependencies.
    void AddDGDep(const std::string& name, const std::string& source);
    void AddDGDepRef(const std::string& name, const CRef& ref);
    void AddDGGrandChildrenDep(const std::string& name, const std::string& source,
                               const std::string& childPath);
    void AddDGGrandChildrenDepRef(const std::string& name, const CRef& ref, const std::string& childPath);
    const CRef& GetDGDep(const std::string& name) const;
    CVersion GetDGDepsVersion() const;
    bool IsDGNode() const;

    // Text forms.
    void FormatValue(std::ostream& os, bool formatted) const;
    void ReadType(std::istream& is);
    void ReadValue(std::istream& is);
    std::string ToString() const;
    void Save(const std::string& path) const;
    void Load(const std::string& path);
    static bool SkipUntil(std::istream& is, char c);
    static void SkipUntilNonSpace(std::istream& is);

protected:
    // Makes the node a table whose table and members are made on first use, by MakeMembers: for nodes
    // made in great numbers whose members most uses never read. Until then the node holds no table.
    void DeferMembers();
    // Adds the members of a node that deferred them; the node's stamp stays as it was.
    virtual void MakeMembers();
    // operator= without making the source's deferred members: a node copied this way defers them
    // too, for a derived class whose MakeMembers makes the same members.
    CVal& AssignDeferred(const CVal& s);

private:
    friend class CTable;
    friend class CSubMesh;

    void MakeDeferredMembers() const;

    // Alternative i holds the value of type code i.
    using Storage =
        std::variant<std::monostate, std::unique_ptr<CTable>, int, float, double, std::string, bool,
                     std::vector<int>, std::vector<float>, std::vector<double>, std::vector<std::string>,
                     std::vector<bool>, CBox3D, CVector3, CMatrix3, CBox2D>;
    using DepMap = std::map<std::string, SDGDep>;

    void Allocate();
    void DeAllocate();
    void CopyValueData(const CVal& source);
    void Reset();
    Storage CopyStorage(const CVal& source);
    void ReadValue(std::istream& is, bool schemaLine);
    // Type and value; a read that is not nested in another must end with the text.
    void ReadRoot(std::istream& is);
    void AddDep(const std::string& name, SDGDep dep);

    template <VALTYPES T>
    const auto& Stored(const char* path) const;
    template <VALTYPES T>
    auto& Written();
    const CVal& Convertible(const std::string& path, VALTYPES to) const;
    CVal& Exactly(const std::string& path, VALTYPES to);

    VALTYPES type = VT_NONE;
    // Set while the node's sources are being folded, so that a node met again is a cycle.
    mutable bool foldingDeps = false;
    mutable bool membersDeferred = false;
    CVal* parent = nullptr;
    Storage data;
    CVersion version;
    VALPROPS props = none;
    std::unique_ptr<DepMap> Deps;
    UpdateFunction updateFunction = nullptr;
};

} // namespace NOMD
