// The schemas of the parameter classes: every name a class accepts, with its type and, for some, a
// default, in the order the entries are added. A default inside a table without default of its own
// never takes effect: validation and default construction drop the whole table.

#include "ormundlib/params/CTaskConstrainParams.h"
#include "ormundlib/params/CTaskCutParams.h"
#include "ormundlib/params/CTaskExportParams.h"
#include "ormundlib/params/CTaskHideParams.h"
#include "ormundlib/params/CTaskImportParams.h"
#include "ormundlib/params/CTaskInitParams.h"
#include "ormundlib/params/CTaskIslandGroupParams.h"
#include "ormundlib/params/CTaskIslandPropertiesParams.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskPackParams.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/params/CTaskSetLibParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"
#include "ormundlib/params/CTaskWeldParams.h"

#include <initializer_list>
#include <string>

namespace NOMD {

namespace {

// Each line holds a name, a type and, for some, a default, and is added in the order given. Where
// a table has a line of its own, it comes before its members, as "#Data table" before
// "#Data.PolySizes ints".
void AddLines(const CRef& schema, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        schema->Add(std::string(line));
}

// Makes a new table on every call, so a caller may go on adding entries without touching another
// schema. The properties go on the root alone.
CRef Schema(std::initializer_list<const char*> lines, VALPROPS rootProps = none) {
    CRef schema(VT_TABLE, rootProps);
    AddLines(schema, lines);
    return schema;
}

// The policy by which island and group properties merge into what the islands hold.
constexpr int kMergingPolicy = 0x2082;

} // namespace

CRef CTaskInitParams::Definition() {
    return Schema({"#UndoHistorySize int"});
}

// No entry has a default, so a default-built object is empty and the caller's tree decides whether
// "Data" or "File" is there. "Data.Maps" lists no members; the refusal of unknown names concerns
// the top level.
CRef CTaskImportParams::Definition() {
    return Schema({
        "#Data table",
        "#Data.PolySizes ints",
        "#Data.PolyXYZIDs ints",
        "#Data.TriangleXYZIDs ints",
        "#Data.CoordsXYZ doubles",
        "#Data.PolyUVWIDs ints",
        "#Data.CoordsUVW doubles",
        "#Data.UseImportedUVWPolygons bool",
        "#Data.Maps table",
        "#File table",
        "#File.Path string",
        "#File.XYZ bool",
        "#File.XYZUVW bool",
        "#File.UVWProps bool",
        "#File.ImportGroups bool",
        "#NormalizeUVW bool",
    });
}

// "File" and "IndexTable" have no line of their own and appear only through their dotted members.
// A flag missing from the caller's tree stays absent, since none has a default.
CRef CTaskExportParams::Definition() {
    return Schema({
        "#File.Path string",
        "#File.UVWProps bool",
        "#File.UVWInXYZ table",
        "#File.UVWInXYZ.CroppingBox box2d",
        "#Data table",
        "#Data.UseImportedUVWPolygons bool",
        "#ReframeBox box2d",
        "#IndexTable.VertexIDsToIslandIDs bool",
        "#IndexTable.PolygonIDsToIslandIDs bool",
    });
}

// "PrimType" is the one entry a default-built object holds. The limits 9999 and 180.0 belong to
// "Loop", which has no default, so they are dropped with that table.
CRef CTaskSelectParams::Definition() {
    CRef schema(VT_TABLE, none);
    schema->Add("PrimType", CRef(std::string("Default"), addDefault));
    AddLines(schema, {
                         "#IDs ints",
                         "#Null bool",
                         "#All bool",
                         "#List bool",
                         "#Names strings",
                         "#ShortestPath table",
                         "#Loop table",
                         "#Loop.MaxNum int 9999",
                         "#Loop.MaxAngle double 180.0",
                         "#Loop.GeometryBased bool",
                         "#Select bool",
                         "#DeSelect bool",
                         "#Mirror bool",
                         "#XYZSpace bool",
                         "#Highlight bool",
                         "#KeepHighlighted bool",
                         "#Grow bool",
                         "#UnGrow bool",
                         "#ResetBefore bool",
                         "#ResetBeforeIfUnselected bool",
                         "#Highlighted bool",
                         "#FilterIslandVisible bool",
                         "#FilterIslandSelected bool",
                         "#Raycast bool",
                         "#AutoHideIslands bool",
                         "#Border bool",
                         "#Parallel bool",
                         "#Selected bool",
                         "#Crossing bool",
                         "#PolyGroups strings",
                         "#Materials strings",
                         "#SmoothingGroups ints",
                         "#InterpretIDsUsingOriginalUVWPolys bool",
                         "#ExtremitiesFinder table",
                         "#Network table",
                         "#HandlesCutter table",
                         "#PipesCutter table",
                         "#Segmentation table",
                         "#SharpestEdges table",
                         "#HardSurfCutter table",
                         "#WorkingSetPrimType string",
                         "#TreeSegmentation table",
                         "#DevTest table",
                         "#PyramidalFrustum.Section doubles",
                         "#PyramidalFrustum.SectionNormal vector3d",
                         "#PyramidalFrustum.Height double",
                         "#PyramidalFrustum.Apex vector3d",
                         "#Organic table",
                         "#Organic.SegAmount double",
                         "#Organic.UsePipesCutter bool",
                         "#Manufactured table",
                         "#Baking table",
                         "#ProtectMapName string",
                         "#ReturnEdgesSel bool",
                     });
    return schema;
}

// The numeric defaults sit at the top level, so they take effect in a default-built object:
// "Iterations" is 1 and "Mix" 1.0 there. The flags have none and stay absent until given.
CRef CTaskUnfoldParams::Definition() {
    CRef schema = Schema({
        "#DisplayLevel int",
        "#PrimType string Island", // not in double quotes: the empty string
        "#ProcessSelection bool",
        "#ProcessAllIfNoneSelected bool",
        "#ProcessNonFlats bool",
        "#ProcessJustCut bool",
        "#ProcessUsingBrushes bool",
        "#BorderIntersections bool",
        "#PinMapName string",
        "#TriangleFlips bool",
        "#ExportVertIDs table",
        "#ExportVertIDs.UseImportedPolygonUVW bool",
        "#MinAngle double 0.00001",
        "#Mix double 1.0",
        "#Iterations int 1",
        "#RoomSpace double 000.1",
    });
    // The property none makes the table a known name without putting it into default-built
    // objects.
    schema->Add("BrushStroke", CRef(VT_TABLE, none));
    // The escaped quotes are part of the line and delimit the default text Specified. The tile
    // sizes have no default.
    AddLines(schema,
             {"#TileAssignMode string \"Specified\"", "#MultiTile.SizeU int", "#MultiTile.SizeV int"});
    return schema;
}

// Differs from Unfold in defaults as well as names: "Iterations" starts at 2 instead of 1, and
// "KeepMetric" and "AngleDistanceMix" are added.
CRef CTaskOptimizeParams::Definition() {
    CRef schema = Schema({
        "#DisplayLevel int",
        "#PrimType string Island", // not in double quotes: the empty string
        "#ProcessSelection bool",
        "#ProcessAllIfNoneSelected bool",
        "#BorderIntersection bool",
        "#TriangleFlips bool",
        "#ProcessUsingBrushes bool",
        "#KeepMetric bool",
        "#ExportVertIDs table",
        "#ExportVertIDs.UseImportedPolygonUVW bool",
        "#PinMapName string",
        "#Iterations int 2",
        "#Mix double 1.0",
        "#AngleDistanceMix double 1.0",
        "#RoomSpace double 0.001",
        "#MinAngle double 0.00001",
    });
    schema->Add("BrushStroke", CRef(VT_TABLE, none));
    // The 0.0 fixes the type as double but is no default, since the property is none: the entry is
    // missing until a caller gives it, which is why GetStart tests for it. "WantedUVSurface"
    // follows the same rule.
    schema->Add("Start", CRef(0.0, none));
    schema->Add("WantedUVSurface", CRef(0.0, none));
    return schema;
}

// The {} gives "Scaling" and "Rotate" an empty table as default, which lets their members'
// defaults take effect: a default-built object has "Rotate" with "Mode" 2, "Min" 0, "Max" 360 and
// "Step" 0. Without the {} the whole table would be dropped.
CRef CTaskPackParams::Definition(VALPROPS rootProps) {
    CRef schema = Schema(
        {
            "#DisplayLevel int",
            "#ProcessIslandSelection bool",
            "#TileAssignMode string \"Specified\"",
            "#RecursionDepth int",
            "#RootGroup string \"RootGroup\"",
            "#Box box2d 0.0 1.0 0.0 1.0",
            "#Translate bool",
            "#LayoutScalingMode int 0",
            "#Scaling table {}",
            "#Scaling.Mode int 0",
            "#Rotate table {}",
            "#Rotate.Mode int 2",
            "#Rotate.Min double 0.0",
            "#Rotate.Max double 360.0",
            "#Rotate.Step double 0.0",
            "#MaxMutations int 1",
            "#Resolution int",
            "#MaxResolution int 16384",
            "#Accuracy double",
            "#SpacingSize double 0",
            "#MarginSize double 0",
            "#MultiTile.SizeU int",
            "#MultiTile.SizeV int",
        },
        rootProps);
    // The integer 1 sets the type here, not a default: this name and the next are accepted from a
    // caller but missing from default-built objects.
    schema->Add("StepSize", CRef(1, none));
    schema->Add("PermLen", CRef(1, none));
    return schema;
}

CRef CTaskIslandPropertiesParams::Definition() {
    CRef schema = Schema({"#IslandIDs ints", "#IslandByPolygonIDs ints", "#Properties table"});
    // Added as a value because the default comes from the constant shared with the group schema;
    // it is the only entry a default-built object holds.
    schema->Add("#MergingPolicy int", CRef(kMergingPolicy, addDefault));
    return schema;
}

// A default-built object holds two entries, "Mode" as "DefineGroup" and the merging policy; ids,
// paths and flags come from the caller.
CRef CTaskIslandGroupParams::Definition() {
    CRef schema = Schema({
        "#IslandIDs ints",
        "#IslandByPolygonIDs ints",
        "#Properties table",
        "#IDsTransfer bool",
        "#AutoDelete bool",
        "#Mode string \"DefineGroup\"",
        "#GroupPath string",
        "#GroupPaths strings",
        "#Deselect bool",
    });
    schema->Add("#MergingPolicy int", CRef(kMergingPolicy, addDefault));
    return schema;
}

// Both entries have defaults, so a default-built object already holds "Vertex" and "Pin".
CRef CTaskConstrainParams::Definition() {
    return Schema({"#PrimType string \"Vertex\"", "#Mode string \"Pin\""});
}

// Unlike in the island schemas, "MergingPolicy" has no default here and is missing unless given.
CRef CTaskSetLibParams::Definition() {
    return Schema({"#DataPath string", "#DataValue none", "#MergingPolicy int"});
}

// The default puts in place the entry that SetPrimType writes into.
CRef CTaskCutParams::Definition() {
    return Schema({"#PrimType string \"Edge\""});
}

// Only "PrimType" has a default; the flags are absent, not false, until given.
CRef CTaskHideParams::Definition() {
    return Schema({
        "#PrimType string \"Vertex\"",
        "#Hide bool",
        "#Isolate bool",
        "#Show bool",
        "#UseList ints",
        "#UseSelection bool",
        "#UseAll bool",
        "#Deselect bool",
    });
}

// The written-out false makes "Intersection" present in a default-built object, unlike a bool line
// without a value.
CRef CTaskWeldParams::Definition() {
    return Schema({"#PrimType string \"Edge\"", "#Intersection bool false"});
}

} // namespace NOMD
