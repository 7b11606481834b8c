#pragma once
// What a scripted plug-in class answers to Animatable::GetInterface(I_SCRIPTEDPLUGIN): the object its
// script extends (its delegate).

#include "platform/zarnutil/exports.h"

class ReferenceTarget;

class ZARN_EXPORT IScriptedPlugin {
public:
    virtual ~IScriptedPlugin() = default;
    // The delegate, or null.
    virtual ReferenceTarget* GetDelegate() = 0;
};
