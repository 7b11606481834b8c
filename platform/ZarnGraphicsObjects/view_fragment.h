#pragma once
// The base of view fragments: fragments evaluated once per redraw of a view.

#include "platform/zpassgraph/fragment.h"

namespace ZarnSDK::Graphics {

class ViewFragment : public Fragment {};

} // namespace ZarnSDK::Graphics
