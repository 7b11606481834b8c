#pragma once
// A scene exporter for tests: the descriptive entries answer empty texts; a test gives the rest.

#include "platform/zkernel/impexp.h"

class StubSceneExport : public SceneExport {
public:
    const MCHAR* LongDesc() override { return u""; }
    const MCHAR* ShortDesc() override { return u""; }
    const MCHAR* AuthorName() override { return u""; }
    const MCHAR* CopyrightMessage() override { return u""; }
    const MCHAR* OtherMessage1() override { return u""; }
    const MCHAR* OtherMessage2() override { return u""; }
    unsigned int Version() override { return 1; }
    void ShowAbout(HWND) override {}
};
