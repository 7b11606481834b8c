/*
 * Gives the definition elements their category and attribute names and the lookups that take more
 * than one attribute read. Types of node definitions and members of unit types are worked out from
 * the tree on each call, so they follow later edits.
 */
#include <MaterialXCore/Document.h>

namespace MaterialX {

const string NodeDef::CATEGORY = "nodedef";
const string NodeDef::NODE_ATTRIBUTE = "node";
const string NodeDef::NODE_GROUP_ATTRIBUTE = "nodegroup";
const string NodeDef::TARGET_ATTRIBUTE = "target";
const string TypeDef::CATEGORY = "typedef";
const string UnitTypeDef::CATEGORY = "unittypedef";
const string UnitDef::CATEGORY = "unitdef";
const string UnitDef::UNITTYPE_ATTRIBUTE = "unittype";
const string Unit::CATEGORY = "unit";
const string Unit::SCALE_ATTRIBUTE = "scale";

const string& NodeDef::getType() const {
    if (hasType())
        return TypedElement::getType();
    // With one output the returned reference points into that output's attribute, so it must not
    // be kept past a change to it.
    std::vector<OutputPtr> outputs = getOutputs();
    if (outputs.empty())
        return EMPTY_STRING;
    return outputs.size() == 1 ? outputs.front()->getType() : MULTI_OUTPUT_TYPE_STRING;
}

bool NodeDef::validate(string* message) const {
    bool res = true;
    // Tests the attribute with hasType, since getType would also answer from the outputs.
    validateRequire(!hasType(), res, message, "Nodedef should not have a type but an explicit output");
    return InterfaceElement::validate(message) && res;
}

std::vector<UnitDefPtr> UnitTypeDef::getUnitDefs() const {
    std::vector<UnitDefPtr> res;
    // A unit type outside a document has nothing to search and gives an empty list.
    ConstDocumentPtr doc = getDocument();
    if (!doc)
        return res;
    for (const UnitDefPtr& unitDef : doc->getUnitDefs())
        if (unitDef->getUnitType() == getName())
            res.push_back(unitDef);
    return res;
}

UnitPtr UnitDef::addUnit(const string& name) {
    if (name.empty())
        throw Exception("A unit definition name cannot be empty");
    return addChild<Unit>(name);
}

} // namespace MaterialX
