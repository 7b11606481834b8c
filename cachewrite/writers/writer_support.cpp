/*
 * Holds the shared steps of the shape writers: warnings logged once per text, names made fit and
 * unique, and the opening of each sample, where BeginSample writes attributes and then decides
 * whether the object needs writing.
 */
#include "cachewrite/writers/writer_support.h"

#include "cachewrite/object_attributes.h"
#include "geometry/point3.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <algorithm>

namespace cachewrite {

void WriterLog::Warn(const std::string& text) {
    // The insert fails for a text already given, which keeps a fault at every sample time from
    // flooding the log.
    if (!said_.insert(text).second)
        return;
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, u"Alembic Export", u"%s: %s", node_ ? node_->GetName() : u"",
                              WStr::FromUTF8(text).data());
}

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::string PropertySafeName(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string NumberedName(const std::string& name, std::set<std::string>& used) {
    std::string out = name;
    // With "Arc" and "Arc_1" in used, "Arc" comes out as "Arc_2".
    for (int n = 1; used.count(out); ++n)
        out = name + "_" + std::to_string(n);
    used.insert(out);
    return out;
}

Object* BeginSample(INode* node, TimeValue t, Alembic::Abc::OCompoundProperty shapeProperties,
                    Alembic::Abc::OCompoundProperty transformProperties, CustomAttributeTable& attributes,
                    const Interval& last, Interval& valid) {
    // Comes before the object is evaluated, so the custom attributes are handled even at times
    // that return null.
    WriteShapeCustomAttributes(shapeProperties, node, t, attributes);
    // The flag lives in the caller's table, so the object attributes are written once per writer.
    if (!attributes.objectAttributes) {
        WriteObjectAttributes(transformProperties, node);
        attributes.objectAttributes = true;
    }
    const ObjectState os = node->EvalWorldState(t, TRUE);
    valid = os.obj ? os.Validity(t) : NEVER;
    return (!os.obj || valid.Empty() || valid == last) ? nullptr : os.obj;
}

} // namespace cachewrite
