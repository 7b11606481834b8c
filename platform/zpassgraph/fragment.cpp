/*
 * Stores a fragment's typed input and output slots, the wires between fragments and the values on
 * the outputs. The slots are declared first with InitializeInputs and InitializeOutputs, since
 * connecting and setting values are refused for an index without a slot. A wire is kept on the
 * input side only, as the source fragment and its output index, so a reader follows it from the
 * consumer back to the producer and asks that one for its output.
 */
#include "platform/zpassgraph/fragment.h"

namespace ZarnSDK::Graphics {

const Variable* ParameterTable::Get(const std::wstring& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? nullptr : &found->second;
}

Fragment::~Fragment() = default;

bool Fragment::InitializeInputs(const std::vector<Class_ID>& types) {
    inputs_.clear();
    // A new slot has no source and output index -1, so declaring the inputs again drops the
    // earlier connections.
    for (const Class_ID& type : types)
        inputs_.push_back({type, {}, -1});
    return true;
}

bool Fragment::InitializeOutputs(const std::vector<Class_ID>& types) {
    outputs_.clear();
    for (const Class_ID& type : types)
        outputs_.push_back({type, {}});
    return true;
}

Class_ID Fragment::GetInputType(int i) const {
    return i >= 0 && i < GetNumberOfInputs() ? inputs_[static_cast<size_t>(i)].type : Class_ID();
}

Class_ID Fragment::GetOutputType(int i) const {
    return i >= 0 && i < GetNumberOfOutputs() ? outputs_[static_cast<size_t>(i)].type : Class_ID();
}

bool Fragment::ConnectInput(int input, Fragment* source, int output) {
    if (input < 0 || input >= GetNumberOfInputs() || !source || source == this || output < 0 ||
        output >= source->GetNumberOfOutputs())
        return false;
    // The input holds a reference to its source and so keeps that fragment alive while connected.
    inputs_[static_cast<size_t>(input)].source = RefPtr<Fragment>::Share(source);
    inputs_[static_cast<size_t>(input)].output = output;
    return true;
}

bool Fragment::GetInputSource(int input, Fragment*& source, int& output) const {
    // Both results are cleared first, so a caller that gets false finds null and -1 rather than
    // old values.
    source = nullptr;
    output = -1;
    if (input < 0 || input >= GetNumberOfInputs() || !inputs_[static_cast<size_t>(input)].source)
        return false;
    source = inputs_[static_cast<size_t>(input)].source.get();
    output = inputs_[static_cast<size_t>(input)].output;
    return true;
}

const Variable* Fragment::GetOutput(int i) const {
    // The pointer leads into the slot itself: it shows later values set on this output, and must
    // not be kept across InitializeOutputs, which rebuilds the slots.
    return i >= 0 && i < GetNumberOfOutputs() ? &outputs_[static_cast<size_t>(i)].value : nullptr;
}

bool Fragment::SetOutputVariable(int i, const Variable& value) {
    if (i < 0 || i >= GetNumberOfOutputs() || value.GetType() != outputs_[static_cast<size_t>(i)].type)
        return false;
    outputs_[static_cast<size_t>(i)].value = value;
    return true;
}

} // namespace ZarnSDK::Graphics
