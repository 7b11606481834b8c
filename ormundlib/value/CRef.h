#pragma once
// Shared handle to a value node: the node pointer and a separately allocated use count shared by all
// copies. The last handle released deletes the node. The count is plain: handles that share it are
// used by one thread at a time.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/ValTypes.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace NOMD {

class CVal;
class CTable;
class CBox2D;
class CBox3D;
class CVector3;
class CMatrix3;

class UVSOLVE_EXPORT CRef {
public:
    enum FILTERS : int {
        anySet = 0,
        allSet = 1,
        noneSet = 2,
        notAllSet = 3,
    };

    enum MERGES : int {
        firstOnlyShare = 0x2,
        firstOnlyReject = 0x4,
        firstOnlyCopy = 0x8,
        secondOnlyShare = 0x20,
        secondOnlyReject = 0x40,
        secondOnlyCopy = 0x80,
        bothKeepFirst = 0x200,
        bothKeepSecond = 0x400,
        bothCopyFirst = 0x800,
        bothCopySecond = 0x1000,
        bothFirstTakesSecond = 0x2000,
        bothSecondTakesFirst = 0x4000,
        sameTypeOnly = 0x8000,
        needFirstValid = 0x10000,
        needSecondValid = 0x20000,
        needFirstTable = 0x40000,
        needSecondTable = 0x80000,
    };

    // Adopts the node: from now on the handles of this count own it.
    CRef(const CVal* p = nullptr);
    CRef(const CRef& other) noexcept;
    explicit CRef(std::istream& is);
    CRef(VALTYPES type, VALPROPS props);
    CRef(const int& v, VALPROPS props);
    CRef(const float& v, VALPROPS props);
    CRef(const double& v, VALPROPS props);
    CRef(const bool& v, VALPROPS props);
    CRef(const std::string& v, VALPROPS props);
    CRef(const char* v, VALPROPS props);
    CRef(const std::vector<int>& v, VALPROPS props);
    CRef(const std::vector<float>& v, VALPROPS props);
    CRef(const std::vector<double>& v, VALPROPS props);
    CRef(const std::vector<std::string>& v, VALPROPS props);
    CRef(const CBox2D& v, VALPROPS props);
    CRef(const CBox3D& v, VALPROPS props);
    CRef(const CVector3& v, VALPROPS props);
    CRef(const CMatrix3& v, VALPROPS props);
    CRef(const CTable& v, VALPROPS props);
    ~CRef();

    CRef& operator=(const CRef& other);

    CVal* GetPtr() const { return node; }
    CVal* operator->() const { return node; }
    CVal& operator*() const { return *node; }
    bool IsValid() const { return node != nullptr; }
    // How many handles share the node.
    int UseCount() const { return *count; }

    bool operator==(const CRef& o) const { return node == o.node; }
    bool operator!=(const CRef& o) const { return node != o.node; }

    // Whole-tree operations.
    static bool Keep(FILTERS mode, VALPROPS mask, VALPROPS props);
    static CRef Filter(CRef tree, VALPROPS mask, FILTERS mode);
    static CRef Merge(CRef first, CRef second, MERGES flags, std::string firstName, std::string secondName);
    static CRef TranferProperties(CRef from, CRef to, VALPROPS mask);
    static CRef ValidateParams(CRef definition, CRef params);

private:
    void Release();

    CVal* node;
    int* count;
};

constexpr CRef::MERGES operator|(CRef::MERGES a, CRef::MERGES b) {
    return CRef::MERGES(int(a) | int(b));
}

} // namespace NOMD
