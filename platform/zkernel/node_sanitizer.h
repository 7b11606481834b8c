#pragma once
// The host's node sanitizer: before an export it decides which nodes below the given roots are
// scanned and gives each scanned node a name that no sibling shares and that holds neither the path
// separator nor a control character, so that names can stand in paths.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <unordered_map>
#include <vector>

class INode;

namespace ZarnSDK::Util {

class ZKERNEL_EXPORT NodeSanitizer {
public:
    // The host's one sanitizer, which exporters share.
    static NodeSanitizer& GetInstance();

    // Scans the nodes below the roots. `includeRoots`: the roots themselves are scanned and named
    // too. `selectedOnly`: only selected nodes and their ancestors are scanned. `replaceInvalid`: the
    // separator and control characters in names become '_' (otherwise names are only made unique).
    // Sibling names that repeat get the suffixes "_1", "_2", ... in child order.
    void Initialize(const std::vector<INode*>& roots, const WStr& separator, bool includeRoots,
                    bool selectedOnly, bool replaceInvalid);
    // Forgets every node.
    void Clear();

    bool IsScannedNode(INode* node) const;
    // The node's unique name, or with `fullPath` the unique names from below the root down to it joined
    // by the separator; empty for a node that was not scanned.
    WStr GetUniqueName(INode* node, bool fullPath) const;
    // The number of scanned nodes.
    int GetNodeCount() const { return static_cast<int>(names_.size()); }

private:
    void Scan(INode* node, bool selectedOnly, bool replaceInvalid);
    WStr Clean(const WStr& name, bool replaceInvalid) const;

    WStr separator_;
    std::unordered_map<INode*, WStr> names_;
    std::unordered_map<INode*, INode*> parents_; // the scanned parent, or null below a root
};

} // namespace ZarnSDK::Util
