/*
 * Computes the overall fraction on demand by walking from the root down its single chain of
 * children; only SetProgress reports, while opening or resetting a range is silent.
 */
#include "ormundlib/progress/CProgress.h"

#include <algorithm>

namespace NOMD {

IProgressSink::~IProgressSink() = default;

CProgress::CProgress(IProgressSink* sink_) : sink(sink_) {}

CProgress::~CProgress() = default;

void CProgress::SetProgress(double x) {
    value = x;
    // Closes the child's share before the report; a finished child would otherwise still add to x.
    span = 0;
    CProgress& root = GetRoot();
    if (root.sink)
        root.sink->ReportProgress(root.GetProgress());
}

CProgress& CProgress::SubProgress(double share) {
    span = share;
    if (!child) {
        child = std::make_unique<CProgress>();
        child->parent = this;
    }
    child->Reset();
    return *child;
}

double CProgress::GetProgress() const {
    if (!child)
        return value;
    // Value 0.2, span 0.5 and a child at 0.4 give 0.4.
    return value + std::min(1.0, child->GetProgress()) * span;
}

CProgress& CProgress::GetRoot() {
    CProgress* r = this;
    while (r->parent)
        r = r->parent;
    return *r;
}

void CProgress::Reset() {
    for (CProgress* r = this; r; r = r->child.get())
        r->value = 0;
}

} // namespace NOMD
