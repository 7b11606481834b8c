#pragma once
// A look at a volume file before the library reads it: every length the file declares for its header,
// metadata and grid records must fit in the file, so that a damaged length never becomes a huge
// allocation inside the library.

#include <string>

namespace voxeltool {

// True when the declared sizes fit; else false with the reason in `why`. Files the check does not
// recognise as volume files pass: the library refuses them itself.
bool DeclaredSizesFit(const std::string& path, std::string& why);

} // namespace voxeltool
