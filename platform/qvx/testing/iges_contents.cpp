/*
 * Reads an IGES file back with the kernel's reader and sums up its unit, face count and bounds.
 * The unit comes from the file's global section, and the bounds are scaled back with it at the
 * end.
 */
#include "platform/qvx/testing/iges_contents.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <stdexcept>

namespace QVX::Testing {

IgesContents ReadIgesContents(const std::filesystem::path& file) {
    IGESControl_Reader reader;
    if (reader.ReadFile(file.c_str()) != IFSelect_RetDone)
        throw std::runtime_error("the IGES reader refuses " + file.string());
    IgesContents contents;
    const auto model = Handle(IGESData_IGESModel)::DownCast(reader.Model());
    contents.unit = model->GlobalSection().UnitFlag();
    const double millimetresPerUnit = model->GlobalSection().UnitValue();
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    TopTools_IndexedMapOfShape faces;
    // The map holds each face once, even when the shape reaches it by several paths.
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    contents.faces = faces.Extent();
    Bnd_Box box;
    // The two false flags measure the geometry itself, without triangulations or shape tolerances.
    BRepBndLib::AddOptimal(shape, box, false, false);
    auto& b = contents.bounds;
    box.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (double& value : b)
        value /= millimetresPerUnit; // the reader answers millimetres
    return contents;
}

} // namespace QVX::Testing
