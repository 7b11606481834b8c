#pragma once
// Nested progress ranges. A task sets the progress of its range as it goes; a step with parts of its
// own opens a child range covering a share of the parent and reports from 0 to 1 inside it. Every
// change is passed at once, as the overall fraction of the root range, to the root's sink.

#include "ormundlib/uvsolve_export.h"

#include <memory>

namespace NOMD {

// Receives the overall progress of a root range; the engine is one.
class UVSOLVE_EXPORT IProgressSink {
public:
    virtual ~IProgressSink();
    virtual void ReportProgress(double progress) = 0;
};

class UVSOLVE_EXPORT CProgress {
public:
    // A root range reporting to the sink (none: nothing is reported).
    explicit CProgress(IProgressSink* sink = nullptr);
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;
    virtual ~CProgress();

    // value := x, span := 0, then the root's overall progress goes to its sink.
    void SetProgress(double x);
    // span := share; the child (created on first use and kept) is reset to 0 down its whole chain.
    CProgress& SubProgress(double share);
    // value + min(1, child's overall progress) x span, or the value alone without a child.
    double GetProgress() const;
    CProgress& GetRoot();
    // Sets the value of this range and of every range below it to 0; spans stay.
    void Reset();

    // This range's value and span from another's, reported to no one: for a copy of the range's owner.
    void CopyState(const CProgress& other) {
        value = other.value;
        span = other.span;
    }

    double GetValue() const { return value; }
    double GetSpan() const { return span; }

private:
    double value = 0;
    double span = 0;
    std::unique_ptr<CProgress> child;
    CProgress* parent = nullptr;
    IProgressSink* sink = nullptr;
};

} // namespace NOMD
