/*
 * Builds the library's version text, stamped with the compile date and time.
 */
#include "Alembic/AbcCoreAbstract/All.h"

namespace Alembic::AbcCoreAbstract {

std::string GetLibraryVersion() {
    return std::string("Alembic 1.8.8 (built ") + __DATE__ + " " + __TIME__ + ")";
}

} // namespace Alembic::AbcCoreAbstract
