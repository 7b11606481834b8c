#pragma once
// Scene export plug-ins and what the host hands them: the scene walk and the export entry.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zkernel/zkernel_export.h"

class INode;
class Interface;

// Results of ITreeEnumProc::callback.
inline constexpr int TREE_CONTINUE = 0;
inline constexpr int TREE_IGNORECHILDREN = 1;
inline constexpr int TREE_ABORT = 2;

class ZKERNEL_EXPORT ITreeEnumProc {
public:
    virtual ~ITreeEnumProc();
    virtual int callback(INode* node) = 0;
};

class ZKERNEL_EXPORT IScene {
public:
    // Calls the callback for every node below the root, parents before their children, in child order.
    // The headless scene has nothing to filter, so the two flags change nothing. Returns 1 when the walk
    // was aborted, else 0.
    int EnumTree(ITreeEnumProc* proc, bool flag1 = false, bool flag2 = false);
};

class ZKERNEL_EXPORT ExpInterface {
public:
    IScene* theScene = nullptr;
};

// Bit 0 of the export options word: export the selected nodes only.
inline constexpr DWORD SCENE_EXPORT_SELECTED = 0x1;

class ZKERNEL_EXPORT SceneExport : public ZarnHeapOperators {
public:
    SceneExport() = default;
    SceneExport(const SceneExport&) = delete;
    SceneExport& operator=(const SceneExport&) = delete;
    virtual ~SceneExport();

    virtual int ExtCount() = 0;
    // Extension n without its dot, or null.
    virtual const MCHAR* Ext(int n) = 0;
    virtual const MCHAR* LongDesc() = 0;
    virtual const MCHAR* ShortDesc() = 0;
    virtual const MCHAR* AuthorName() = 0;
    virtual const MCHAR* CopyrightMessage() = 0;
    virtual const MCHAR* OtherMessage1() = 0;
    virtual const MCHAR* OtherMessage2() = 0;
    virtual unsigned int Version() = 0;
    virtual void ShowAbout(HWND hWnd) = 0;
    // 1 success, 0 failure; some exporters also answer 2 for a cancelled export.
    virtual int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                         DWORD options = 0) = 0;
    virtual BOOL SupportsOptions(int ext, DWORD options);
};
