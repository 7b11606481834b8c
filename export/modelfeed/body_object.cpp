#include "export/modelfeed/body_object.h"

namespace QVX {

std::unique_ptr<IBrep> CreateBodyObject(IwObject*) {
    return nullptr;
}

} // namespace QVX
