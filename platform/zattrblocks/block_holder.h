#pragma once

#include "platform/zattrblocks/paramblock.h"

namespace ZarnSDK {

// An object whose one reference is its parameter block, made by its class.
template <class Base>
class BlockHolder : public Base {
public:
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? block_.get() : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i != 0)
            return;
        block_ = dynamic_cast<IParamBlock2*>(target);
        if (block_)
            block_->SetOwner(this);
        BlockSet();
    }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? block_.get() : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return block_ && block_->ID() == id ? block_.get() : nullptr;
    }

protected:
    // After reference 0 was set (a new object, a load, an undo, a copy).
    virtual void BlockSet() {}
    // Whether a notice comes from the block; the block's end makes the object forget it.
    bool FromBlock(ReferenceTarget* hTarget, RefMessage message) {
        if (!block_ || hTarget != block_.get())
            return false;
        if (message == REFMSG_TARGET_DELETED)
            block_.Reset(nullptr);
        return true;
    }

    RefHolder<IParamBlock2> block_;
};

} // namespace ZarnSDK
