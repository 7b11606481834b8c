#pragma once
// The settings of the host's KVX exporter, kept for the host's run. Scripts read and change them with
// KvxExporterGetParam and KvxExporterSetParam (kvx_exporter.h); the exporter writes those in force into
// every file. Names match without regard to case. Types and defaults:
//
//   bool    Animation true, ASCII false, BakeAnimation false, BakeResampleAnimation false, Cameras true,
//           RIG2SKL false, ColladaTriangulate true, Convert2Tiff false, EmbedTextures false,
//           FilterKeyReducer false, ShapecoreAsBone false, GenerateLog true, Lights true,
//           NormalsPerPoly false, PointCache false, Preserveinstances false, Removesinglekeys false,
//           SelectionSetExport false, Shape true, Skin true, ShowWarnings true, SmoothingGroups false,
//           SmoothMeshExport false, TangentSpaceExport false, Triangulate false, UseSceneName false
//   int     BakeFrameStart 0, BakeFrameEnd 100, BakeFrameStep 1
//   float   ColladaFrameRate 30, Resampling 30, ScaleFactor 1
//   string  AxisConversionMethod "animation" ("none", "animation", "kvx_root"), ConvertUnit "cm" ("mm",
//           "cm", "dm", "m", "km", "in", "ft", "mi", "yd"), FileVersion "KVX202000", SelectionSet "",
//           UpAxis "z" ("y", "z"); any text is taken, the usual ones are in parentheses
//   takes   SplitAnimationIntoTakes: none
//
// A float setting takes an integer too; every other setting takes only its own type. Takes are named
// frame ranges, added one at a time and cleared together.

#include "platform/kvxexporter/kvxexporter_export.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpvalue.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace kvx {

enum class SettingType { Bool, Int, Float, String, Takes };

struct Take {
    WStr name;
    int start = 0;
    int end = 0;
};

class KVXEXPORTER_EXPORT KvxSettings {
public:
    static KvxSettings& Get();

    // The setting's canonical name and type; false for a name the exporter does not know.
    bool Find(const WStr& name, WStr* canonical, SettingType* type) const;
    // Changes one setting. False, changing nothing and with the reason in `error`, for an unknown name, a
    // value of another type, a non-finite float or the takes (which change through the take calls).
    bool Set(const WStr& name, const FPValue& value, WStr* error = nullptr);
    // The setting's value (the takes as their list text); void for an unknown name.
    FPValue Value(const WStr& name) const;
    // Every setting but the takes, in table order.
    std::vector<std::pair<WStr, FPValue>> Values() const;

    const std::vector<Take>& Takes() const { return takes_; }
    void ClearTakes() { takes_.clear(); }
    void AddTake(Take take) { takes_.push_back(std::move(take)); }
    // One "name=... start=... end=..." line per take, in order, joined by line feeds.
    WStr TakeListText() const;

    // The settings window: with an answer of OK from the host's prompt service, the changes queued for
    // this opening are made (those that fit) and the answer is true; Cancel (or nothing queued) keeps
    // every setting and answers false. Each opening takes the next queued change list, if any.
    bool OpenSettingsWindow();
    void QueueWindowChanges(std::vector<std::pair<WStr, FPValue>> changes);

    // Answers KvxExporterGetParam for the setting with `answer` instead of its value, as another version
    // of the exporter might answer; for tests of what reads the answers.
    void OverrideAnswer(const WStr& name, FPValue answer);
    // The override of the name, or null.
    const FPValue* Override(const WStr& name) const;

    // Back to the defaults above; no takes, overrides or queued window changes.
    void Reset();

private:
    KvxSettings();
    std::map<std::u16string, FPValue> values_; // by folded name
    std::vector<Take> takes_;
    std::map<std::u16string, FPValue> overrides_;
    std::deque<std::vector<std::pair<WStr, FPValue>>> windowChanges_;
};

} // namespace kvx
