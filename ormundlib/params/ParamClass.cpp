#include "ormundlib/params/ParamClass.h"

namespace NOMD::NParams {

namespace {

// Validation and filtering make new tables but keep some nodes of the schema they came from, whose
// owner links then name a schema that is gone: every node of the tree takes its table as owner.
void OwnEntries(CVal& node) {
    for (CRef& entry : node.SetTable())
        if (entry.IsValid()) {
            entry->SetParent(&node);
            if (entry->GetType() == VT_TABLE)
                OwnEntries(*entry);
        }
}

} // namespace

CRef Validated(const CRef& definition, const CRef& given) {
    // Validation copies what it keeps of the given tree, so that tree is never changed.
    return CRef::ValidateParams(definition, given.IsValid() ? given : CRef(VT_TABLE, none));
}

CRef Filtered(const CRef& definition, VALPROPS mask) {
    return CRef::Filter(definition, mask, CRef::anySet);
}

void Adopt(CVal& node, const CRef& tree) {
    // The tree is private to the validation or filter that made it: its entries move over without
    // copying their values, which may be the host's large arrays.
    CTable& table = node.SetTable();
    table = tree->GetTable();
    tree->SetTable().Clear();
    OwnEntries(node);
}

} // namespace NOMD::NParams
