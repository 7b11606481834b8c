#pragma once
// The scene file object at the root of the produced model, and the process-wide solid-modelling
// context that it and the converter's solid-body reception share.

#include "export/modelfeed/modelfeed_export.h"

class IwContext;

namespace QVX {

class MODELFEED_API QvxZarnFile {
public:
    // The process-wide context, made on first use and never destroyed.
    static IwContext* GetContext();

private:
    static void CreateContextIfNeeded();
    static IwContext* s_pContext;
};

} // namespace QVX
