#pragma once
// The host's skin modifier: deforms a mesh by bone nodes through the skin engine, with per-vertex bone
// weights given in the scene file or bound automatically when the scene loads. The node key "skin" of
// scene descriptions makes one (see the README).

#include "meshtools/weightkit/weightkit.h"
#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/object.h"

#include <memory>
#include <vector>

namespace zarnhost {

// The host's own skin class, which exporters recognise.
inline constexpr Class_ID kHostSkinClassId(0x0095C723, 0x00015666);

struct SkinInfluence {
    int bone = 0;
    float weight = 0.0f;
};
using SkinWeights = std::vector<std::vector<SkinInfluence>>; // per vertex

class ZARNHOST_SCENE_EXPORT SkinModifier : public Modifier {
public:
    // The bones are nodes of the scene, which outlive the modifier. The rest pose is the node's object
    // transform and the bones' transforms at `rest`.
    SkinModifier(INode* node, std::vector<INode*> bones, TimeValue rest, const SkinWeights& weights);
    ~SkinModifier() override;

    Class_ID ClassID() override { return kHostSkinClassId; }
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    // The times at which every bone keeps its transform.
    Interval LocalValidity(TimeValue t) override;

    int NumBones() const { return static_cast<int>(bones_.size()); }
    // The weights as the engine reads them.
    const SkinWeights& Weights() const { return weights_; }

private:
    std::vector<INode*> bones_;
    SkinWeights weights_;
    // Flat influence arrays the engine refers to, per vertex from offsets_.
    std::vector<int> boneIndices_;
    std::vector<float> boneWeights_;
    std::unique_ptr<ZarnSDK::weightkit::Cweightkit> engine_;
};

} // namespace zarnhost
