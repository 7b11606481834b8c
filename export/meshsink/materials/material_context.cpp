/*
 * Small helpers the material converters share: posting warnings through the context's events,
 * bringing factors into range, and keeping the model's list of used extensions free of duplicates.
 */
#include "export/meshsink/materials/material_context.h"

#include "export/meshsink/consumer_events.h"

#include <algorithm>
#include <cmath>

namespace QVX {

void Warn(const MaterialContext& context, const char16_t* message, const std::string& suffix) {
    PostConversionWarning(context.events, Event::kSeverityWarning, message, suffix);
}

double LimitFactor(const MaterialContext& context, const char* name, float value, float low, float high,
                   float fallback) {
    // Comparisons with NaN are false, so without this test it would pass the range check below and
    // be returned as it is.
    if (std::isnan(value)) {
        Warn(context, u"Warning: A value that is not a number was replaced by its default: ", name);
        return fallback;
    }
    if (value < low || value > high) {
        Warn(context, u"Warning: A value out of range was clamped: ", name);
        // The nearer limit is taken, not the fallback: 1.4 in [0, 1] becomes 1.
        return std::clamp(value, low, high);
    }
    return value;
}

bool IsExtensionUsed(const tinygltf::Model& model, const std::string& name) {
    return std::find(model.extensionsUsed.begin(), model.extensionsUsed.end(), name) !=
           model.extensionsUsed.end();
}

void UseExtension(tinygltf::Model& model, const std::string& name) {
    if (!IsExtensionUsed(model, name))
        model.extensionsUsed.push_back(name);
}

} // namespace QVX
