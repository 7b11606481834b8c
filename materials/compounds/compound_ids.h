#pragma once
// Identities of the compound classes and interfaces, the notices they send, and the module's texts.

#include "platform/zkernel/animatable.h"
#include "platform/zkernel/ids.h"

namespace Compounds {

inline constexpr Class_ID COMPOUND_MAP_CLASS_ID(0x516f39d9, 0x232d7929);
inline constexpr Class_ID COMPOUND_IO_CLASS_ID(0x516f39d9, 0x232d7930);
// The member's pair is that of the IO map; the two differ by super class.
inline constexpr Class_ID COMPOUND_MEMBER_CLASS_ID(0x516f39d9, 0x232d7930);
inline constexpr Class_ID INDEXED_CONNECTION_CLASS_ID(0x5583567b, 0x333a3578);

inline constexpr Interface_ID ICOMPOUND_INTERFACE_ID(0x211414da, 0x28c2074e);
inline constexpr Interface_ID ICOMPOUNDIO_INTERFACE_ID(0x211414da, 0x28c2074d);
inline constexpr Interface_ID ICOMPOUNDMEMBER_INTERFACE_ID(0x211414da, 0x28c2074c);
inline constexpr Interface_ID IINDEXEDCONNECTION_INTERFACE_ID(0x60605e58, 0x16d97b4f);

// Output channels were renumbered; the part id is the address of a Tab of
// IMultipleOutputChannels::MultiOutputChannelNumberChanged records.
inline constexpr RefMessage REFMSG_COMPOUND_OUTPUTS_RENUMBERED = 0x13664850;
// The inside connections of an output changed.
inline constexpr RefMessage REFMSG_COMPOUND_OUTPUT_CONNECTIONS_CHANGED = 0x13664851;
// The name of an input changed.
inline constexpr RefMessage REFMSG_COMPOUND_INPUT_RENAMED = 0x13664852;

// Resource texts.
enum Text {
    kDescriptionText = 1,
    kCategoryText = 2,
    kCompoundText = 3,
    kCompoundIOText = 4,
    kMemberText = 5,
    kConnectionBlockText = 6,
    kParamsText = 7,
    kIOBlockText = 8,
    kMembersBlockText = 9,
    kConnectionText = 11,
    kOlderVersionText = 12,
};

// Text `id` in the module's one 256-unit buffer, which the next call overwrites; null when missing.
const MCHAR* GetString(int id);
WStr Text(int id);

} // namespace Compounds
