/*
 * Parses a KVX file whole and checks its shape before counting nodes and takes, so a refused file
 * leaves `contents` untouched.
 */
#include "platform/kvxreview/kvx_file.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace kvxreview {

bool OpenKvxFile(const std::string& file, KvxContents& contents, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    // Malformed JSON gives a discarded value instead of an exception; that is no object, so the
    // check below refuses it.
    const nlohmann::json kvx = nlohmann::json::parse(in, nullptr, false);
    const auto list = [&](const char* key) {
        return kvx.is_object() && kvx.contains(key) && kvx.at(key).is_array();
    };
    if (!kvx.is_object() || !kvx.contains("settings") || !list("nodes") || !list("takes")) {
        why = "is no KVX file";
        return false;
    }
    contents.nodes = kvx.at("nodes").size();
    contents.takes = kvx.at("takes").size();
    return true;
}

} // namespace kvxreview
