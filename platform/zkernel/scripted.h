#pragma once
// What a scripted plug-in class answers to Animatable::GetInterface(I_SCRIPTEDPLUGIN): the object its
// script extends (its delegate).

#include "platform/zkernel/zkernel_export.h"

class ReferenceTarget;

class ZKERNEL_EXPORT IScriptedPlugin {
public:
    virtual ~IScriptedPlugin() = default;
    // The delegate, or null.
    virtual ReferenceTarget* GetDelegate() = 0;
};
