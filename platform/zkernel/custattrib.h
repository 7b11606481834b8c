#pragma once
// Custom attributes: sets of parameters (and controllers) that users add to any animatable, kept in
// the animatable's container in the order they were added. A custom attribute's parameter blocks and
// controllers are its sub-animatables.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

inline constexpr SClass_ID CUST_ATTRIB_CLASS_ID = 0xC8;

class ZKERNEL_EXPORT CustAttrib : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return CUST_ATTRIB_CLASS_ID; }
    // The attribute's name as the user named it; the stand-in has one language, so both forms agree.
    virtual const MCHAR* GetName(bool localized = true);
    void SetName(const WStr& name) { name_ = name; }

    int NumSubs() override { return static_cast<int>(subs_.size()); }
    Animatable* SubAnim(int i) override;
    WStr SubAnimName(int i, bool localized = true) override;
    // Adds a sub-animatable that the attribute then holds.
    void AddSub(ReferenceTarget* sub, const WStr& name);

protected:
    // Lets go of every sub-animatable, for attributes whose subs depend on what they own.
    void ClearSubs() { subs_.clear(); }

private:
    struct Sub {
        RefHolder<ReferenceTarget> target;
        WStr name;
    };
    WStr name_;
    std::vector<Sub> subs_;
};

class ZKERNEL_EXPORT ICustAttribContainer {
public:
    int GetNumCustAttribs() const { return static_cast<int>(attribs_.size()); }
    // Null for an index outside the container.
    CustAttrib* GetCustAttrib(int i) const;
    // The container holds the attribute from then on.
    void AppendCustAttrib(CustAttrib* attrib);
    void RemoveCustAttrib(int i);

private:
    std::vector<RefHolder<CustAttrib>> attribs_;
};
