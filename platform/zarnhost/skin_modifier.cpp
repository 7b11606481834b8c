/*
 * Deforms a triangle mesh by passing its vertices through the weightkit engine. The constructor
 * gives the engine the rest pose and each vertex's influences once; ModifyObject then supplies the
 * bone transforms of the requested time and maps the points. The engine works on arrays this
 * object owns, so they must keep their place after construction.
 */
#include "platform/zarnhost/skin_modifier.h"

#include "platform/ztrimesh/triobject.h"

namespace zarnhost {

SkinModifier::SkinModifier(INode* node, std::vector<INode*> bones, TimeValue rest, const SkinWeights& weights)
    : bones_(std::move(bones)), weights_(weights),
      engine_(std::make_unique<ZarnSDK::weightkit::Cweightkit>()) {
    size_t total = 0;
    for (const auto& list : weights_)
        total += list.size();
    // The engine is given pointers into these arrays while they are still being filled. Reserving
    // the full size prevents a reallocation that would leave the earlier pointers dangling.
    boneIndices_.reserve(total);
    boneWeights_.reserve(total);
    engine_->SetNumBones(NumBones());
    engine_->SetNumPoints(static_cast<int>(weights_.size()));
    engine_->SetInitTM(node->GetObjectTM(rest));
    for (int b = 0; b < NumBones(); ++b)
        engine_->SetInitBoneTM(b, bones_[static_cast<size_t>(b)]->GetNodeTM(rest));
    for (size_t v = 0; v < weights_.size(); ++v) {
        // Start of this vertex's run in the flat arrays: with lists of 2 and 3 influences, the
        // runs start at 0 and 2.
        const size_t first = boneIndices_.size();
        for (const auto& influence : weights_[v]) {
            boneIndices_.push_back(influence.bone);
            boneWeights_.push_back(influence.weight);
        }
        engine_->SetPointData(static_cast<int>(v), static_cast<int>(weights_[v].size()), sizeof(int),
                              boneIndices_.data() + first, sizeof(float), boneWeights_.data() + first, 0,
                              nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    }
}

SkinModifier::~SkinModifier() = default;

Interval SkinModifier::LocalValidity(TimeValue t) {
    // Starts unlimited and is narrowed by each bone's transform; without bones it stays FOREVER.
    Interval valid = FOREVER;
    for (INode* bone : bones_)
        bone->GetNodeTM(t, &valid);
    return valid;
}

void SkinModifier::ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) {
    if (!os->obj)
        return;
    if (os->obj->ClassID() != triObjectClassID) {
        Object* converted = os->obj->CanConvertToType(triObjectClassID)
                                ? os->obj->ConvertToType(t, triObjectClassID)
                                : nullptr;
        if (!converted)
            return;
        os->obj = converted;
    }
    for (int b = 0; b < NumBones(); ++b)
        engine_->SetBoneTM(b, bones_[static_cast<size_t>(b)]->GetNodeTM(t));
    // Has to follow the new bone transforms and precede MapPoint, which uses what is prepared
    // here.
    engine_->PreComputeBoneXFormTMs();
    Mesh& mesh = static_cast<TriObject*>(os->obj)->GetMesh();
    // Vertices beyond the weights (a mesh changed below the skin) stay where they are.
    const int count = std::min(mesh.getNumVerts(), engine_->NumPoints());
    for (int v = 0; v < count; ++v) {
        Point3& p = mesh.getVert(v);
        // Input and output are the same point, so the vertex is overwritten in place; x, y and z
        // are read as three consecutive floats.
        engine_->MapPoint(v, &p.x, &p.x);
    }
}

} // namespace zarnhost
