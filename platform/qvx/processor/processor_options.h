#pragma once
// Options of one translation: which kinds of geometry the producer should hand over.

#include "platform/qvx/api/options.h"

namespace QVX {

class QVX_API ProcessorOptions : public BaseOptions, public EditableFilterOptions {};

} // namespace QVX
