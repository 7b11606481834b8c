#pragma once
// Ids of the objects made from shipped records. Each kind has its own prefix, so that records of
// different kinds, or a record named like a generated decimal id, never share an id in the one
// object collector. The prefix runs up to the first '_'; the record's name follows it as it is.

#include "export/records/block_codec.h"
#include "platform/qvx/api/utf_strings.h"

namespace QVX {

// "Node_" + name + the scene file's name.
UTF8String NodeObjectId(const FRW::WString& nodeName, const UTF16String& fileNameSuffix);
// "Mesh_" + name for the first use of a mesh record, "Mesh2_" + name for a second use with other
// node materials, and so on.
UTF8String MeshObjectId(const FRW::WString& meshName, unsigned int use);
UTF8String StyleObjectId(const FRW::WString& materialName);
UTF8String TextureObjectId(const FRW::WString& textureName);

// A record name as the text of messages.
std::string NameText(const FRW::WString& name);

} // namespace QVX
