#pragma once
// The pieces of the ZarnScript commands the utility sends to the host: every text that comes from a
// user or a file enters them as an escaped literal or as a checked name, never as it stands.

#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/wstr.h"

namespace realtimeprep {

// Where the utility's command texts come from, as the host's script engine records them.
inline constexpr auto kQuerySource = ZarnScript::ScriptSource::NonEmbedded;
inline constexpr auto kCommandSource = ZarnScript::ScriptSource::Dynamic;

// The name as a #name literal: #Walk, or #'Walk$1' for a name with a dollar sign. Empty for a name
// that no #name literal can carry exactly (blanks, quotes, line breaks, a leading dollar sign).
WStr NameLiteral(const WStr& name);

// The host's export command for the KVX exporter, as one statement without its closing semicolon.
WStr KvxExportCommand(const WStr& path, bool selectedOnly);

// A warning in the host log under the utility's title.
void LogWarning(const WStr& text);

} // namespace realtimeprep
