#pragma once
// What the installer service tells while it works, as the bridge hands it on: one object per listener,
// each event to every listener in turn.

#include "platform/zarnutil/wstr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Korvell::Installer {

class InstallerReactor {
public:
    virtual ~InstallerReactor() = default;
    virtual void OnStateChanged(std::uint32_t state) = 0;
    virtual void OnProgress(const std::string& text, const WStr& message, std::int32_t current,
                            std::int32_t total) = 0;
    virtual void OnFinished(bool succeeded, const WStr& message, const std::vector<WStr>& installed,
                            const std::vector<WStr>& failed) = 0;
    virtual void OnCancelled() = 0;
    virtual void OnClosed() = 0;
};

// The service's UTF-8 text (null: empty); what is not UTF-8 becomes U+FFFD.
WStr ServiceText(const char* utf8);
// A '|'-separated list: every piece before a separator (empty ones too), and the last piece when it is
// not empty. Null or empty: no item.
std::vector<WStr> ServiceList(const char* text);

} // namespace Korvell::Installer
