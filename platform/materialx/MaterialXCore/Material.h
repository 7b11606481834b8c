#pragma once
// Shaders bound to material nodes.

#include <MaterialXCore/Document.h>

namespace MaterialX {

// The distinct nodes of the type connected to the material node's inputs of that type, directly or
// through a graph output, in input order. A non-empty target keeps only nodes whose definition has no
// target or that target.
std::vector<NodePtr> getShaderNodes(NodePtr materialNode, const string& nodeType = SURFACE_SHADER_TYPE_STRING,
                                    const string& target = EMPTY_STRING);

} // namespace MaterialX
