#pragma once
// Class descriptors: how the host learns of a plug-in class and creates its objects.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zarnutil/tab.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/zkernel_export.h"

#include <utility>
#include <vector>

class ActionTable;
class Animatable;
class FPInterface;
class IParamBlock2;
class IMtlParams;
class Interface;
class ParamDlg;
class ParamBlockDesc2;
class QWidget;
class ReferenceMaker;
class ReferenceTarget;
class WStr;

class ZKERNEL_EXPORT ClassDesc {
public:
    virtual ~ClassDesc();
    virtual int IsPublic() = 0;
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const MCHAR* ClassName() = 0;
    virtual const MCHAR* NonLocalizedClassName() { return ClassName(); }
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const MCHAR* Category() = 0;
    virtual const MCHAR* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }

    // Published script interfaces of the class.
    virtual int NumFPInterfaces() { return 0; }
    virtual FPInterface* GetFPInterface(int i);
    // The class's action tables (actiontable.h), which the host registers as it starts.
    virtual int NumActionTables() { return 0; }
    virtual ActionTable* GetActionTable(int /*i*/) { return nullptr; }
};

// The descriptor base that plug-ins derive from; it keeps the class's published interfaces and the
// descriptors of its parameter blocks.
class ZKERNEL_EXPORT ClassDesc2 : public ClassDesc {
public:
    int NumFPInterfaces() override { return interfaces_.Count(); }
    FPInterface* GetFPInterface(int i) override { return interfaces_[i]; }
    void AddInterface(FPInterface* fpi) { interfaces_.AppendItem(fpi); }

    int NumParamBlockDescs() const { return static_cast<int>(blockDescs_.size()); }
    // Null for an index outside the list.
    ParamBlockDesc2* GetParamBlockDesc(int i) const;
    ParamBlockDesc2* GetParamBlockDescByID(short id) const;
    // Called by a block descriptor naming this class as its owner.
    void AddParamBlockDesc(short id, ParamBlockDesc2* desc) { blockDescs_.emplace_back(id, desc); }
    // Creates the blocks whose descriptors ask for it and hands each to the owner as its reference;
    // defined with the parameter blocks (zattrblocks).
    void MakeAutoParamBlocks(ReferenceMaker* owner);

    // The Qt rollup of one map of a block (ParamBlockDesc2::qt_maps), or null; the rollup's title, its
    // flags (APPENDROLL_CLOSED) and its category may be set. The host owns what it answers.
    virtual QWidget* CreateQtWidget(ReferenceMaker& /*owner*/, IParamBlock2& /*pb*/, int /*mapID*/,
                                    WStr& /*rollupTitle*/, int& /*rollupFlags*/, int& /*rollupCategory*/) {
        return nullptr;
    }
    // Opens, in the host's command panel, the Qt rollups of the object's blocks (for every map of every
    // block descriptor of the class that the object holds), and closes them again; defined with the
    // parameter blocks (zattrblocks).
    void BeginEditParams(Interface* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev);
    // The material editor's dialog of an edited material or map: the same Qt rollups, shown in the
    // editor's panel; null when the class has none. Defined with the parameter blocks (zattrblocks).
    ParamDlg* CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj);
    void EndEditParams(Interface* ip, ReferenceMaker* obj, ULONG flags, Animatable* next);

private:
    Tab<FPInterface*> interfaces_;
    std::vector<std::pair<short, ParamBlockDesc2*>> blockDescs_;
};

namespace ZarnSDK {

// Where the host shows the Qt rollups of edited objects: its command panel, installed by the host's Qt
// side. Without it (a host without Qt), objects open no rollups.
class ZKERNEL_EXPORT QtRollupHost {
public:
    virtual ~QtRollupHost();
    // Shows the widget as a rollup bound to the block; the host owns the widget from then on.
    virtual void AddParamRollup(ReferenceMaker* owner, IParamBlock2* block, int mapID, QWidget* widget,
                                const WStr& title, int flags, int category) = 0;
    // Deletes every rollup that shows a block of the owner.
    virtual void DeleteParamRollups(ReferenceMaker* owner) = 0;

    static QtRollupHost* Get();
    static void Set(QtRollupHost* host);
};

} // namespace ZarnSDK
