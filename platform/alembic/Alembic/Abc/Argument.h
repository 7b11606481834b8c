/*
 * Lets a wrapper constructor take its optional arguments in any order. Each Argument holds a value
 * of one type, or nothing, and setInto hands it to the Arguments overload for that type.
 * GetArguments starts from the parent's error policy and applies the arguments from left to right,
 * so a later one replaces an earlier one of the same type.
 */
#pragma once
// The optional arguments of wrapper constructors, given in any order.

#include "Alembic/Abc/ErrorHandler.h"

#include <optional>
#include <variant>

namespace Alembic::Abc {

class Arguments {
public:
    explicit Arguments(ErrorHandler::Policy iPolicy = ErrorHandler::kThrowPolicy) : m_policy(iPolicy) {}

    void operator()(ErrorHandler::Policy iPolicy) { m_policy = iPolicy; }
    void operator()(const MetaData& iMetaData) { m_metaData = iMetaData; }
    // Index and pointer are stored apart, and giving one does not clear the other;
    // TimeSamplingArgument prefers a non-null pointer whichever came last.
    void operator()(uint32_t iTimeSamplingIndex) { m_timeSamplingIndex = iTimeSamplingIndex; }
    void operator()(const TimeSamplingPtr& iTimeSampling) { m_timeSampling = iTimeSampling; }
    // An omitted argument lands here and leaves the defaults as they are.
    void operator()(std::monostate) {}

    ErrorHandler::Policy getErrorHandlerPolicy() const { return m_policy; }
    const MetaData& getMetaData() const { return m_metaData; }
    uint32_t getTimeSamplingIndex() const { return m_timeSamplingIndex; }
    const TimeSamplingPtr& getTimeSampling() const { return m_timeSampling; }

private:
    ErrorHandler::Policy m_policy;
    MetaData m_metaData;
    uint32_t m_timeSamplingIndex = 0;
    TimeSamplingPtr m_timeSampling;
};

class Argument {
public:
    Argument() = default;
    Argument(ErrorHandler::Policy iPolicy) : m_value(iPolicy) {}
    Argument(const MetaData& iMetaData) : m_value(iMetaData) {}
    Argument(uint32_t iTimeSamplingIndex) : m_value(iTimeSamplingIndex) {}
    Argument(const TimeSamplingPtr& iTimeSampling) : m_value(iTimeSampling) {}

    void setInto(Arguments& iArgs) const {
        // The held type picks the overload, so a type added to the variant needs an operator() in
        // Arguments that accepts it.
        std::visit([&](const auto& v) { iArgs(v); }, m_value);
    }

private:
    std::variant<std::monostate, ErrorHandler::Policy, MetaData, uint32_t, TimeSamplingPtr> m_value;
};

// The time sampling of iArgs, by pointer when one was given, else by index.
inline Argument TimeSamplingArgument(const Arguments& iArgs) {
    if (iArgs.getTimeSampling())
        return Argument(iArgs.getTimeSampling());
    return Argument(iArgs.getTimeSamplingIndex());
}

inline Arguments GetArguments(ErrorHandler::Policy iParentPolicy, const Argument& iArg0,
                              const Argument& iArg1 = Argument(), const Argument& iArg2 = Argument(),
                              const Argument& iArg3 = Argument()) {
    Arguments args(iParentPolicy);
    iArg0.setInto(args);
    iArg1.setInto(args);
    iArg2.setInto(args);
    iArg3.setInto(args);
    return args;
}

} // namespace Alembic::Abc
