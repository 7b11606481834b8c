/*
 * Answers the optional queries of IObject and IUnit with kValueNotSpecified, so a class overrides
 * only those it has values for.
 */
#include "platform/qvx/api/object.h"

namespace QVX {

// These destructors are virtual, so deleting through a base pointer, as ObjectCollector does with
// IObject, also runs the derived destructor.
ObjectVisitor::~ObjectVisitor() = default;
IObject::~IObject() = default;
IUnit::~IUnit() = default;
ITransformable::~ITransformable() = default;
IVisible::~IVisible() = default;
IAttributeSets::~IAttributeSets() = default;

// The content keeps whatever the caller had in it, so the answer must be checked before the
// content is read.
IsValueSpecifiedEnum IObject::ExtensionDataByTypeId(const UTF8String&, ExtensionDataContent&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::ExtensionDataChangeKeyByTypeId(const UTF8String&, UTF8String&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::ChangeKey(UTF8String&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::VersionPersistentId(UTF8String&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::PropertyIds(IdSet&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::DomainData(ExtensionDataContent&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::KeyframeAnimationChannels(IdSet&) const {
    return kValueNotSpecified;
}

// No default unit is assumed; the caller has to choose one when this is not specified.
IsValueSpecifiedEnum IUnit::LengthUnit(UnitTypeEnum&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IUnit::DisplayAngleUnit(UnitTypeEnum&) const {
    return kValueNotSpecified;
}
IsValueSpecifiedEnum IUnit::DisplayLengthUnit(UnitTypeEnum&) const {
    return kValueNotSpecified;
}

} // namespace QVX
