#pragma once
// A KVX file as the viewer opens it: the host exporter's JSON form, an object with its "settings", and
// the lists "nodes" and "takes".

#include <cstddef>
#include <string>

namespace kvxreview {

struct KvxContents {
    std::size_t nodes = 0, takes = 0;
};

// False with the reason ("cannot be opened", "is no KVX file") when the file is not one.
bool OpenKvxFile(const std::string& file, KvxContents& contents, std::string& why);

} // namespace kvxreview
