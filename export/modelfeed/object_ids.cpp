/*
 * Makes object ids by putting a kind prefix before the record name, which passes through
 * UTF16String on its way to UTF-8.
 */
#include "export/modelfeed/object_ids.h"

#include <string>

namespace QVX {

namespace {

UTF8String Prefixed(const char* prefix, const FRW::WString& name) {
    return UTF8String(prefix) + UTF8String(UTF16String(name));
}

} // namespace

UTF8String NodeObjectId(const FRW::WString& nodeName, const UTF16String& fileNameSuffix) {
    return Prefixed("Node_", nodeName + fileNameSuffix.ToStdString());
}

UTF8String MeshObjectId(const FRW::WString& meshName, unsigned int use) {
    // Use 0 and use 1 both give the plain prefix; use 3 of a mesh named Door gives Mesh3_Door.
    const std::string prefix = use <= 1 ? "Mesh_" : "Mesh" + std::to_string(use) + "_";
    return Prefixed(prefix.c_str(), meshName);
}

UTF8String StyleObjectId(const FRW::WString& materialName) {
    return Prefixed("Material_", materialName);
}

UTF8String TextureObjectId(const FRW::WString& textureName) {
    return Prefixed("Texture_", textureName);
}

std::string NameText(const FRW::WString& name) {
    return UTF16String(name).ToUTF8Std();
}

} // namespace QVX
