#pragma once

class Value;

// Held by a container while it prints what it holds. A container met again inside itself (an array
// or struct that holds itself, directly or through others), or one nested deeper than printing may
// go, is not entered: it prints a stand-in instead of recursing until the stack runs out.
class PrintGuard {
public:
    explicit PrintGuard(const Value* container);
    ~PrintGuard();
    PrintGuard(const PrintGuard&) = delete;
    PrintGuard& operator=(const PrintGuard&) = delete;

    // False when the container is already being printed on this thread, or printing is too deep.
    bool Entered() const { return entered_; }

private:
    const Value* container_;
    bool entered_;
};
