#pragma once
// The scene finder of the glTF run: walked over the host scene, it stops at the first node that shows
// exportable geometry.

#include "export/realtimeprep/realtimeprep_dialog.h"
#include "platform/zkernel/impexp.h"

class RealtimePrepDialog::FindGeometryTreeEnumProc : public ITreeEnumProc {
public:
    int callback(INode* node) override;
    bool found = false;
};
