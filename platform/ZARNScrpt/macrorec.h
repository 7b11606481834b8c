#pragma once
// The macro recorder: what plug-ins record of what the user did, as script lines that the engine can
// run again. A plug-in records one call (its function text, its positional arguments, then its keyword
// arguments as name and value, each argument a type code and its value) and then emits it as a line.
//
//     macroRecorder->FunctionCall(u"$.modifiers[#Conform].AppendTarget", 1, 0, mr_reftarg, node);
//     macroRecorder->EmitScript();   // $.modifiers[#Conform].AppendTarget $Ball
//
// Node names are written so that the line finds that node again whatever the name holds.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/zarnutil/wstr.h"

#include <mutex>
#include <vector>

// Argument type codes, each followed by its value: int, double (float arguments promote), const
// MCHAR* (a string or a #name), ReferenceTarget* (a node: $name), int (true/false).
enum MRArgTypes { mr_int, mr_float, mr_string, mr_name, mr_reftarg, mr_bool };

class ZARNSCRPT_EXPORT MacroRecorder {
public:
    // Starts a line: the function and its arguments. A call begun while another waits replaces it.
    void FunctionCall(const MCHAR* fn, int argCount, int keyArgCount, ...);
    // Ends the line begun and adds it to the recorded lines (and the host log).
    void EmitScript();
    // While off, calls and emits record nothing.
    void Enable(bool onOff) { enabled_ = onOff; }
    bool Enabled() const { return enabled_; }

    // The lines emitted, oldest first.
    std::vector<WStr> Lines() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    bool enabled_ = true;
    WStr pending_;
    bool hasPending_ = false;
    std::vector<WStr> lines_;
};

ZARNSCRPT_EXPORT extern MacroRecorder* macroRecorder;
