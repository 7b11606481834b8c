#pragma once
// The host's internal application interface: what modules may ask of the application itself. The
// headless host has no preferences dialog; it records the pages asked for.

#include "platform/zkernel/zkernel_export.h"

#include <vector>

// Pages of the preferences dialog.
inline constexpr int PREFERENCES_PAGE_SECURITY = 5;

class ZKERNEL_EXPORT IAppInternal {
public:
    void OpenPreferencesDialog(int page) { pages_.push_back(page); }
    const std::vector<int>& PreferencesPagesOpened() const { return pages_; }
    void ClearPreferencesPagesOpened() { pages_.clear(); }

private:
    std::vector<int> pages_;
};

ZKERNEL_EXPORT IAppInternal* GetIAppInternal();
