#pragma once
// The viewport pipeline's graph: fragments with typed inputs and outputs, the variables flowing
// between them, and a parameter table per fragment where the host puts named values (other
// fragments among them) for a fragment to look up.

#include "platform/zgpudriver/raster_handles.h"
#include "platform/zkernel/ids.h"
#include "platform/zpassgraph/zpassgraph_export.h"
#include "platform/zrenderkit/ref_object.h"

#include <map>
#include <string>
#include <vector>

class ViewExp;

namespace ZarnSDK::Graphics {

// A value on a fragment's input or output: a target, or a reference-counted object.
class ZPASSGRAPH_EXPORT Variable {
public:
    Variable() = default;
    explicit Variable(const TargetHandle& target) : type_(TargetHandle::ClassID()), target_(target) {}
    explicit Variable(IRefObject* object) : object_(RefPtr<IRefObject>::Share(object)) {}

    Class_ID GetType() const { return type_; }
    // The target held, empty for another type.
    const TargetHandle& AsTarget() const { return target_; }
    IRefObject* AsRefObject() const { return object_.get(); }

private:
    Class_ID type_;
    TargetHandle target_;
    RefPtr<IRefObject> object_;
};

// Named values of a fragment.
class ZPASSGRAPH_EXPORT ParameterTable {
public:
    void Set(const std::wstring& name, const Variable& value) { values_[name] = value; }
    void Remove(const std::wstring& name) { values_.erase(name); }
    // Null when the table has no such name.
    const Variable* Get(const std::wstring& name) const;

private:
    std::map<std::wstring, Variable> values_;
};

class Fragment;

// Where a fragment is evaluated: the view being drawn.
class ZPASSGRAPH_EXPORT ViewParameter {
public:
    ViewParameter(ViewExp* view, bool renderRegionVisible) : view_(view), visible_(renderRegionVisible) {}
    ViewExp* GetViewExp() const { return view_; }
    bool IsRenderRegionVisible() const { return visible_; }

private:
    ViewExp* view_;
    bool visible_;
};

struct EvaluationContext {
    ViewParameter* viewParameter = nullptr;
};

class ZPASSGRAPH_EXPORT Fragment : public ARefObject {
public:
    ~Fragment() override;

    virtual Class_ID GetClassID() const = 0;
    // Runs the fragment for one redraw; true when its outputs were set.
    virtual bool DoEvaluate(EvaluationContext* context) = 0;

    bool InitializeInputs(const std::vector<Class_ID>& types);
    bool InitializeOutputs(const std::vector<Class_ID>& types);
    int GetNumberOfInputs() const { return static_cast<int>(inputs_.size()); }
    int GetNumberOfOutputs() const { return static_cast<int>(outputs_.size()); }
    Class_ID GetInputType(int i) const;
    Class_ID GetOutputType(int i) const;

    // Wires input `input` to output `output` of `source`; false for bad indices or another type.
    bool ConnectInput(int input, Fragment* source, int output);
    // The fragment and output feeding the input; false when it is not connected.
    bool GetInputSource(int input, Fragment*& source, int& output) const;
    // The variable of output i, null for a bad index.
    const Variable* GetOutput(int i) const;
    // False (nothing stored) for a bad index or a value of another type.
    bool SetOutputVariable(int i, const Variable& value);

    ParameterTable& GetParameterTable() { return parameters_; }

private:
    struct Input {
        Class_ID type;
        RefPtr<Fragment> source;
        int output = -1;
    };
    struct Output {
        Class_ID type;
        Variable value;
    };
    std::vector<Input> inputs_;
    std::vector<Output> outputs_;
    ParameterTable parameters_;
};

} // namespace ZarnSDK::Graphics
