/*
 * Keeps a value node alive as long as some handle refers to it. The value constructors build a
 * node and hand it to the adopting constructor, the one place that allocates a count; copies and
 * assignments share that count, and Release gives it up. Every handle has a count, even one
 * without a node, so the counting code needs no null test.
 */
#include "ormundlib/value/CRef.h"

#include "ormundlib/value/CVal.h"

#include <memory>

namespace NOMD {

namespace {
// Builds the node before the count so that a failing node constructor leaves nothing behind.
template <class... Args>
CVal* NewNode(Args&&... args) {
    return std::make_unique<CVal>(std::forward<Args>(args)...).release();
}
} // namespace

CRef::CRef(const CVal* p) : node(const_cast<CVal*>(p)), count(nullptr) {
    // Holds the node while the count is allocated: if new throws, the guard deletes the node. A
    // raw node must be adopted only once, since a second adoption would start a separate count and
    // delete the node twice.
    std::unique_ptr<CVal> guard(node);
    count = new int(1);
    guard.release();
}

CRef::CRef(const CRef& other) noexcept : node(other.node), count(other.count) {
    ++*count;
}

CRef::CRef(std::istream& is) : CRef(NewNode(is)) {}
CRef::CRef(VALTYPES type, VALPROPS props) : CRef(NewNode(type, props)) {}
CRef::CRef(const int& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const float& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const double& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const bool& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const std::string& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const char* v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const std::vector<int>& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const std::vector<float>& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const std::vector<double>& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const std::vector<std::string>& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const CBox2D& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const CBox3D& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const CVector3& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const CMatrix3& v, VALPROPS props) : CRef(NewNode(v, props)) {}
CRef::CRef(const CTable& v, VALPROPS props) : CRef(NewNode(v, props)) {}

CRef::~CRef() {
    Release();
}

CRef& CRef::operator=(const CRef& other) {
    if (&other == this)
        return *this;
    // Taken before the release: other may live inside the node that the release frees.
    CVal* const otherNode = other.node;
    int* const otherCount = other.count;
    ++*otherCount;
    Release();
    node = otherNode;
    count = otherCount;
    return *this;
}

void CRef::Release() {
    // For a handle without a node the count is still freed, and deleting the null pointer does
    // nothing.
    if (--*count == 0) {
        delete node;
        delete count;
    }
}

} // namespace NOMD
