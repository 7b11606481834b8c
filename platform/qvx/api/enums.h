#pragma once
// Value sets shared by every framework interface.

#include "platform/qvx/api/export.h"

#include <cstdint>

namespace QVX {

// Answer of every query that may have no value: 1 when the out-value was written.
enum IsValueSpecifiedEnum : int32_t { kValueNotSpecified = 0, kValueSpecified = 1 };

enum UnitTypeEnum : int32_t {
    kUnitUnknown = 0,
    kKilometer = 8,
    kMeter = 11,
    kCentimeter = 13,
    kMillimeter = 14,
    kNanometer = 16,
    kInch = 28,
    kFoot = 31,
    kYard = 32,
    kMile = 33,
    kDegree = 34,
    kRadian = 35,
};

// Length of one unit in metres; 0 for codes that are not lengths.
QVX_API double MetresPerUnit(UnitTypeEnum unit);

// Who reported an exception or event.
enum ComponentRoleEnum : int32_t {
    kRoleUnknown = 0,
    kRoleFramework = 1,
    kRoleProducer = 2,
    kRoleConsumer = 3,
};

// What a consumer answers for one consumed object; the processor only logs it.
enum ConsumptionReturnTypeEnum : int32_t { kConsumptionRecorded = 0, kConsumptionDone = 1 };

// Answer of the B-rep data interfaces.
enum DataReturnCodeEnum : int32_t {
    kDataSuccess = 0,
    kDataNotExist = 1,
    kDataNotAvailable = 2,
    kDataFailure = 3,
    kDataNotSupported = 5,
};

enum ObjectDispatchOrderTypeEnum : int32_t {
    kDispatchParentFirst = 0, // a container before its children
    kDispatchChildFirst = 1,  // every child before its container, the root file last
};

enum UnitScaleTypeEnum : int32_t { kUnitScaleNone = 0, kUnitScaleToConstantUnit = 1 };

} // namespace QVX
