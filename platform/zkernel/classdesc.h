#pragma once
// Class descriptors: how the host learns of a plug-in class and creates its objects.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/exports.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zarnutil/tab.h"
#include "platform/zkernel/ids.h"

class FPInterface;

class ZARN_EXPORT ClassDesc {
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
};

// The descriptor base that plug-ins derive from; it keeps the class's published interfaces.
class ZARN_EXPORT ClassDesc2 : public ClassDesc {
public:
    int NumFPInterfaces() override { return interfaces_.Count(); }
    FPInterface* GetFPInterface(int i) override { return interfaces_[i]; }
    void AddInterface(FPInterface* fpi) { interfaces_.AppendItem(fpi); }

private:
    Tab<FPInterface*> interfaces_;
};
