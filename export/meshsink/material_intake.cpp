// Render styles to glTF materials. The material conversion fills the cache the first time a
// style is asked for; a style it has not converted has no material.

#include "export/meshsink/consumer_impl.h"

namespace QVX {

int GLTFConsumerImpl::MaterialIndexForStyle(const UTF8String& styleId, MeshRecord&) {
    const auto found = objectsById.find(styleId);
    const auto* style =
        found == objectsById.end() ? nullptr : dynamic_cast<const IRenderStyle*>(found->second);
    if (!style)
        return -1;
    const auto cached = document.materialsByStyle.find(style->Id());
    return cached == document.materialsByStyle.end() ? -1 : cached->second;
}

} // namespace QVX
