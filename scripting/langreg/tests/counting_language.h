#pragma once
// A test language that records what it is asked to run, and may act while it runs (queue more, announce
// the host's shutdown) through a hook.

#include "scripting/langreg/ilangreg.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace langreg_test {

struct Call {
    std::string language;
    std::string code;
    bool fileIsNull = true;
    std::string file;
    friend bool operator==(const Call&, const Call&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Call& c) {
        return out << c.language << ":" << c.code << (c.fileIsNull ? "" : " file \"" + c.file + "\"");
    }
};

// A case's description as a test name.
inline std::string CaseName(const char* description) {
    std::string name;
    for (const char* p = description; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class CountingLanguage : public langreg::Ilangreg {
public:
    // `label` tells languages with the same ids apart; it is the id unless given.
    CountingLanguage(std::u16string id, int lexId, std::vector<std::u16string> extensions,
                     std::vector<Call>* calls = nullptr, std::u16string label = {})
        : id_(std::move(id)), label_(label.empty() ? id_ : std::move(label)), lexId_(lexId),
          extensions_(std::move(extensions)), calls_(calls) {
        for (const auto& e : extensions_)
            pointers_.push_back(e.c_str());
        pointers_.push_back(nullptr);
    }

    // The ids may change while the language is registered.
    void SetLexId(int lexId) { lexId_ = lexId; }
    void SetId(std::u16string id) { id_ = std::move(id); }
    // Called with the code of each run, after it is recorded.
    std::function<void(const std::string&)> onRun;
    int runs = 0;

    const MCHAR* GetLanguageId() override { return id_.c_str(); }
    WStr GetSplashText() override { return WStr(label_ + u" ready"); }
    const MCHAR* const* GetExtensions() override { return pointers_.data(); }
    int GetLexId() override { return lexId_; }
    const MCHAR* GetLanguageName() override { return label_.c_str(); }
    bool IsAvailable() override { return true; }
    bool RunFile(const MCHAR*) override { return false; }
    bool RunString(const MCHAR* code, const MCHAR* file) override {
        ++runs;
        if (!calls_ && !onRun)
            return true; // counting only
        const std::string text = WStr(code).ToUTF8();
        if (calls_)
            calls_->push_back({WStr(label_).ToUTF8(), text, file == nullptr, file ? WStr(file).ToUTF8() : ""});
        if (onRun)
            onRun(text);
        return true;
    }
    WStr GetFileFilter() override { return WStr(u"test files (*.t)"); }
    WStr GetVersionText() override { return WStr(u"1"); }
    bool IsRunning() override { return false; }

private:
    std::u16string id_;
    std::u16string label_;
    int lexId_;
    std::vector<std::u16string> extensions_;
    std::vector<const MCHAR*> pointers_;
    std::vector<Call>* calls_;
};

} // namespace langreg_test
