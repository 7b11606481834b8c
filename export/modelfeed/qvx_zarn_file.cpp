#include "export/modelfeed/qvx_zarn_file.h"

#include "export/modelfeed/producer_services.h"
#include "platform/solidkit/iw_context.h"

#include <memory>

namespace QVX {

IwContext* QvxZarnFile::s_pContext = nullptr;

void QvxZarnFile::CreateContextIfNeeded() {
    std::lock_guard lock(ProducerLock());
    if (!s_pContext) {
        // Lives for the process: bodies read into it stay valid until exit.
        s_pContext =
            std::make_unique<IwContext>(IwMemPool::CreateMemPool(0, 0, 0), 3000, 500, 500, 100).release();
    }
}

IwContext* QvxZarnFile::GetContext() {
    CreateContextIfNeeded();
    return s_pContext;
}

} // namespace QVX
