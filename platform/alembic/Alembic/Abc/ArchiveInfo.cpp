/*
 * Stamps descriptive entries into a by-value copy of the caller's metadata and returns that copy.
 */
#include "Alembic/Abc/ArchiveInfo.h"

#include <ctime>

namespace Alembic::Abc {

MetaData ArchiveInfoMetaData(const std::string& iApplicationWriter, const std::string& iUserDescription,
                             double iDCCFPS, MetaData iMetaData) {
    if (!iApplicationWriter.empty())
        iMetaData.set("_ai_Application", iApplicationWriter);
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    // ctime_r ends its text with a newline, dropped here; without a text no date is set.
    if (ctime_r(&now, text)) {
        std::string date(text);
        if (!date.empty() && date.back() == '\n')
            date.pop_back();
        iMetaData.set("_ai_DateWritten", date);
    }
    if (!iUserDescription.empty())
        iMetaData.set("_ai_Description", iUserDescription);
    // std::to_string keeps six decimals: 24.0 is stored as "24.000000".
    if (iDCCFPS > 0.0)
        iMetaData.set("_ai_DCC_FPS", std::to_string(iDCCFPS));
    return iMetaData;
}

} // namespace Alembic::Abc
