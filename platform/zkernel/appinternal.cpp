/*
 * Hands out the one application object, made on first call.
 */
#include "platform/zkernel/appinternal.h"

IAppInternal* GetIAppInternal() {
    static IAppInternal app;
    return &app;
}
