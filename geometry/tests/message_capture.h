/*
 * Installs a sink through SetMessageSink that appends each line to one static vector shared by all
 * instances; construction clears it.
 */
#pragma once
// Collects the library's printed diagnostics for the lifetime of the object.

#include "geometry/geom_messages.h"

#include <string>
#include <vector>

class MessageCapture {
public:
    MessageCapture() : previous_(shapecore::SetMessageSink(&Collect)) { Lines().clear(); }
    ~MessageCapture() { shapecore::SetMessageSink(previous_); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // Static storage lets the plain function pointer reach the lines without an object.
    static std::vector<std::wstring>& Lines() {
        static std::vector<std::wstring> lines;
        return lines;
    }

private:
    static void Collect(const wchar_t* line) { Lines().emplace_back(line); }
    shapecore::MessageSink previous_;
};
