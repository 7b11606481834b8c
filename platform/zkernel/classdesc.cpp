#include "platform/zkernel/classdesc.h"

ClassDesc::~ClassDesc() = default;

FPInterface* ClassDesc::GetFPInterface(int) { throw ZarnSDK::Util::TabOutOfRangeException(); }
