/*
 * Reads the text form of an effect into an EffectContainer. ParseEffectContainer walks the text
 * line by line, splits a line into words and hands them to the parser its first word selects,
 * which adds to the container or answers a problem. Lines between "glsl NAME" and "end" are stored
 * as they stand as a named block. Checks that need the whole text, such as repeated names and
 * missing blocks, run after the last line. The first problem ends the parse and is reported with a
 * line number.
 */
#include "platform/zgpudriver/effect_container.h"

#include "platform/zgpudriver/raster_handles.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace ZarnSDK::Graphics {

namespace {

// Splits at any run of whitespace, so no word is empty. There is no quoting, and a name therefore
// cannot contain a space.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Leaves the value as it was when the word is neither; matching is case-sensitive here and in the
// tables below.
bool OnOff(const std::string& word, bool& value) {
    if (word == "on")
        value = true;
    else if (word == "off")
        value = false;
    else
        return false;
    return true;
}

bool Address(const std::string& word, int& mode) {
    static const std::map<std::string, int> modes{{"wrap", kAddressWrap},
                                                  {"clamp", kAddressClamp},
                                                  {"mirror", kAddressMirror},
                                                  {"border", kAddressBorder}};
    const auto found = modes.find(word);
    if (found == modes.end())
        return false;
    mode = found->second;
    return true;
}

// These six are the only factors accepted, for colour and alpha alike.
bool Factor(const std::string& word, BlendFactor& factor) {
    static const std::map<std::string, BlendFactor> factors{
        {"zero", BlendFactor::Zero},           {"one", BlendFactor::One},
        {"srcalpha", BlendFactor::SrcAlpha},   {"invsrcalpha", BlendFactor::InvSrcAlpha},
        {"destalpha", BlendFactor::DestAlpha}, {"invdestalpha", BlendFactor::InvDestAlpha}};
    const auto found = factors.find(word);
    if (found == factors.end())
        return false;
    factor = found->second;
    return true;
}

bool Op(const std::string& word, BlendOp& op) {
    static const std::map<std::string, BlendOp> ops{{"add", BlendOp::Add},
                                                    {"subtract", BlendOp::Subtract},
                                                    {"revsubtract", BlendOp::ReverseSubtract},
                                                    {"min", BlendOp::Min},
                                                    {"max", BlendOp::Max}};
    const auto found = ops.find(word);
    if (found == ops.end())
        return false;
    op = found->second;
    return true;
}

// The whole word must be used up: "1.5" passes, but "1.5f" stops at the f and is refused.
// from_chars also reads "inf" and "nan", which the finite check turns away.
bool Number(const std::string& word, float& value) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

// Each parser answers an empty text or the problem.
std::string ParseParameter(const std::vector<std::string>& w, EffectContainer& effect) {
    static const std::map<std::string, EffectValueType> types{{"float", EffectValueType::Float},
                                                              {"float2", EffectValueType::Float2},
                                                              {"float3", EffectValueType::Float3},
                                                              {"float4", EffectValueType::Float4},
                                                              {"float4x4", EffectValueType::Float4x4}};
    if (w.size() < 3)
        return "a parameter needs a type and a name";
    const auto type = types.find(w[1]);
    if (type == types.end())
        return "unknown parameter type \"" + w[1] + "\"";
    EffectParameter parameter;
    parameter.type = type->second;
    parameter.name = w[2];
    // Steps of 5 through the 16 values hit 0, 5, 10 and 15, the diagonal, so a matrix without
    // given values is the identity.
    if (parameter.type == EffectValueType::Float4x4)
        for (int i = 0; i < 4; ++i)
            parameter.value[i * 5] = 1.0f;
    size_t i = 3;
    std::vector<float> values;
    // Everything after the name up to "semantic" must be a number.
    for (; i < w.size() && w[i] != "semantic"; ++i) {
        float value = 0;
        if (!Number(w[i], value))
            return "\"" + w[i] + "\" is not a finite number";
        values.push_back(value);
    }
    // Values are optional, but once one is given the count must fit the type: a float3 with two
    // numbers is refused.
    if (!values.empty()) {
        if (static_cast<int>(values.size()) != ValueCount(parameter.type))
            return "parameter \"" + parameter.name + "\" needs " +
                   std::to_string(ValueCount(parameter.type)) + " values";
        std::copy(values.begin(), values.end(), parameter.value.begin());
    }
    if (i < w.size()) {
        // Exactly one word may follow "semantic", so it has to be the last but one.
        if (i + 2 != w.size())
            return "\"semantic\" takes one name";
        parameter.semantic = w[i + 1];
    }
    effect.parameters.push_back(parameter);
    return {};
}

std::string ParseTexture(const std::vector<std::string>& w, EffectContainer& effect) {
    // The layout is fixed at seven words, with no defaults: "texture Wood filter linear address
    // wrap clamp" puts the filter at 3 and the two address modes at 5 and 6.
    if (w.size() != 7 || w[2] != "filter" || w[4] != "address")
        return "a texture reads: texture NAME filter linear|point address U V";
    EffectTexture texture;
    texture.name = w[1];
    if (w[3] != "linear" && w[3] != "point")
        return "unknown filter \"" + w[3] + "\"";
    texture.linear = w[3] == "linear";
    if (!Address(w[5], texture.addressU) || !Address(w[6], texture.addressV))
        return "unknown address mode";
    effect.textures.push_back(texture);
    return {};
}

std::string ParseRasterizer(const std::vector<std::string>& w, EffectContainer& effect) {
    RasterizerState& state = effect.rasterizer;
    // The keyword plus pairs makes an odd count: "rasterizer cull back depthbias 2" has five
    // words. The keyword alone is accepted and changes nothing.
    if (w.size() % 2 != 1)
        return "rasterizer settings come in pairs";
    // Settings go straight into the effect's single state, so a later pair or a later line
    // overrides an earlier one and settings not named keep their values.
    for (size_t i = 1; i < w.size(); i += 2) {
        const std::string& key = w[i];
        const std::string& value = w[i + 1];
        bool ok = true;
        if (key == "fill") {
            ok = value == "solid" || value == "wireframe";
            // Stored before `ok` is looked at; a bad value is harmless to a successful parse
            // because it fails the whole text below.
            state.solidFill = value == "solid";
        } else if (key == "cull") {
            ok = value == "none" || value == "front" || value == "back";
            // The state holds 0 for no culling, 1 for front and 2 for back.
            state.cull = value == "front" ? 1 : value == "back" ? 2 : 0;
        } else if (key == "depthclip") {
            ok = OnOff(value, state.depthClip);
        } else if (key == "scissor") {
            ok = OnOff(value, state.scissor);
        } else if (key == "multisample") {
            ok = OnOff(value, state.multisample);
        } else if (key == "lineaa") {
            ok = OnOff(value, state.lineAntialias);
        } else if (key == "depthbias") {
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), state.depthBias);
            ok = ec == std::errc() && end == value.data() + value.size();
        } else {
            return "unknown rasterizer setting \"" + key + "\"";
        }
        if (!ok)
            return "bad value \"" + value + "\" for " + key;
    }
    return {};
}

std::string ParseDepthStencil(const std::vector<std::string>& w, EffectContainer& effect) {
    DepthStencilState& state = effect.depthStencil;
    if (w.size() % 2 != 1)
        return "depth-stencil settings come in pairs";
    for (size_t i = 1; i < w.size(); i += 2) {
        // All three settings are switches, so the key only selects which field the shared on/off
        // reading fills.
        bool* field = w[i] == "depthtest"    ? &state.depthTest
                      : w[i] == "depthwrite" ? &state.depthWrite
                      : w[i] == "stencil"    ? &state.stencil
                                             : nullptr;
        if (!field)
            return "unknown depth-stencil setting \"" + w[i] + "\"";
        if (!OnOff(w[i + 1], *field))
            return "bad value \"" + w[i + 1] + "\" for " + w[i];
    }
    return {};
}

std::string ParseTechnique(const std::vector<std::string>& w, EffectContainer& effect) {
    // Six words without blending; "blend" and its six settings make thirteen. Block names are not
    // looked up here, because a block may come later in the text than the technique using it.
    if ((w.size() != 6 && w.size() != 13) || w[2] != "vertex" || w[4] != "pixel")
        return "a technique reads: technique NAME vertex BLOCK pixel BLOCK [blend SRC DST OP SRC DST OP]";
    EffectTechnique technique{w[1], w[3], w[5], {}};
    if (w.size() == 13) {
        BlendState& b = technique.blend;
        b.enabled = true;
        // The colour source, destination and operation come first, then the same three for alpha.
        if (w[6] != "blend" || !Factor(w[7], b.colourSource) || !Factor(w[8], b.colourDestination) ||
            !Op(w[9], b.colourOp) || !Factor(w[10], b.alphaSource) || !Factor(w[11], b.alphaDestination) ||
            !Op(w[12], b.alphaOp))
            return "bad blend state";
    }
    effect.techniques.push_back(technique);
    return {};
}

} // namespace

// How many floats a value of the type takes; ParseParameter holds declared values to this count.
int ValueCount(EffectValueType type) {
    switch (type) {
    case EffectValueType::Float:
        return 1;
    case EffectValueType::Float2:
        return 2;
    case EffectValueType::Float3:
        return 3;
    case EffectValueType::Float4:
        return 4;
    case EffectValueType::Float4x4:
        return 16;
    }
    // Reached only by a number outside the enumeration.
    return 0;
}

// The container is reset at the start, so its earlier contents are lost even when the parse fails,
// and after a failure it may hold the part read so far. `error` is written only on failure.
bool ParseEffectContainer(std::string_view text, EffectContainer& effect, std::string& error) {
    effect = EffectContainer{};
    int lineNumber = 0;
    std::string openBlock;
    int openedAt = 0;
    auto fail = [&](int line, const std::string& problem) {
        error = "line " + std::to_string(line) + ": " + problem;
        return false;
    };
    size_t start = 0;
    // With <=, text after the last newline is a line too, even when empty: "a\n" counts two lines,
    // and an empty text counts one before failing for lack of a technique.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        // Drops the carriage return of a CRLF ending, without which "end" would not match inside a
        // block.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = end + 1;
        ++lineNumber;
        // Tested before the line is split, so comments, blank lines and keywords inside a block
        // stay part of its text. Only a bare "end" closes it; an indented one is kept as text.
        if (!openBlock.empty()) {
            if (line == "end")
                openBlock.clear();
            else
                effect.blocks[openBlock].append(line).append("\n");
            continue;
        }
        const std::vector<std::string> w = Words(line);
        // A comment must be the first thing on its line; after a statement its words would be
        // counted as arguments.
        if (w.empty() || w[0].rfind("//", 0) == 0)
            continue;
        std::string problem;
        if (w[0] == "effect") {
            if (w.size() != 2)
                problem = "\"effect\" takes one name";
            else
                effect.name = w[1];
        } else if (w[0] == "parameter") {
            problem = ParseParameter(w, effect);
        } else if (w[0] == "texture") {
            problem = ParseTexture(w, effect);
        } else if (w[0] == "rasterizer") {
            problem = ParseRasterizer(w, effect);
        } else if (w[0] == "depthstencil") {
            problem = ParseDepthStencil(w, effect);
        } else if (w[0] == "technique") {
            problem = ParseTechnique(w, effect);
        } else if (w[0] == "glsl") {
            if (w.size() != 2)
                problem = "\"glsl\" takes one block name";
            else if (effect.blocks.count(w[1]))
                problem = "block \"" + w[1] + "\" given twice";
            else {
                openBlock = w[1];
                // Kept so that a missing "end" is reported at the line that opened the block, not
                // at the end of the text.
                openedAt = lineNumber;
                // Creates the entry at once, so a block with no lines still exists for the
                // techniques and for the check on repeats.
                effect.blocks[openBlock];
            }
        } else {
            problem = "unknown keyword \"" + w[0] + "\"";
        }
        if (!problem.empty())
            return fail(lineNumber, problem);
    }
    if (!openBlock.empty())
        return fail(openedAt, "block \"" + openBlock + "\" has no \"end\"");
    // From here on problems concern the whole text, so they carry the number of its last line.
    if (effect.techniques.empty())
        return fail(lineNumber, "the effect has no technique");
    // Parameters and textures share one set of names: a parameter and a texture both called "Wood"
    // clash. Techniques have a set of their own and may reuse such a name.
    std::set<std::string> names;
    for (const auto& p : effect.parameters)
        if (!names.insert(p.name).second)
            return fail(lineNumber, "\"" + p.name + "\" declared twice");
    for (const auto& t : effect.textures)
        if (!names.insert(t.name).second)
            return fail(lineNumber, "\"" + t.name + "\" declared twice");
    std::set<std::string> techniques;
    for (const auto& t : effect.techniques) {
        if (!techniques.insert(t.name).second)
            return fail(lineNumber, "technique \"" + t.name + "\" declared twice");
        // Both blocks must exist by now, wherever in the text they were given; the same block may
        // serve several techniques.
        for (const std::string& block : {t.vertexBlock, t.pixelBlock})
            if (!effect.blocks.count(block))
                return fail(lineNumber,
                            "technique \"" + t.name + "\" names the missing block \"" + block + "\"");
    }
    return true;
}

} // namespace ZarnSDK::Graphics
