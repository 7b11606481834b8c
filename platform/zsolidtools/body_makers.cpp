/*
 * Builds solid bodies with the Open CASCADE kernel and reads them from files. Each maker checks
 * its numbers first and then passes a small construction function to one shared wrapper, which
 * runs it, turns kernel failures into refusals, checks the resulting shape and puts it in a new
 * body of the caller's context. Profiles and spline grids become wires, knots and faces on the
 * way. Files take a longer path: a forked child parses and checks the file, writes the shape to a
 * temporary file, and the parent reads that back before the same wrapper sees it.
 */
#include "platform/zsolidtools/body_makers.h"

#include "platform/solidkit/iw_occt.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace zsolid {

namespace {

// Points no farther apart than this count as one point. The profile checks and the kernel calls
// here share the value, so an edge that the checks let through is longer than the tolerance the
// spline and the sheet are built with.
constexpr double kPointTolerance = 1e-7;

// Inside a construction passed to Body this exception goes through unchanged, since Body catches
// only the kernel's own failure type. The reason then arrives without the "box: " kind of prefix.
[[noreturn]] void Refuse(const std::string& problem) {
    throw std::invalid_argument(problem);
}

// The test is written as a negation because every comparison with NaN is false: `value <= 0` would
// let NaN pass. Infinity is above 0 and needs the second test.
void Positive(double value, const char* what) {
    if (!(value > 0) || !std::isfinite(value))
        Refuse(std::string(what) + " must be a positive number");
}

// Runs a kernel construction; its failures become the reason given.
template <typename Build>
std::unique_ptr<IwBrep> Body(IwContext& context, const char* what, Build build) {
    TopoDS_Shape shape;
    // The builders' result calls, such as Shape(), Wire() and Face(), throw a Standard_Failure
    // when the construction did not succeed. That is why the makers chain them without asking
    // IsDone() each time.
    try {
        shape = build();
    } catch (const Standard_Failure& failure) {
        Refuse(std::string(what) + ": " + failure.GetMessageString());
    }
    // IsNull() must come first, as the analyzer needs a shape to look at. A null shape is also how
    // ReadApart reports a file without a valid body, so that case is refused here.
    if (shape.IsNull() || !BRepCheck_Analyzer(shape).IsValid())
        Refuse(std::string(what) + ": the kernel made no valid body of it");
    auto body = std::make_unique<IwBrep>(context);
    // A TopoDS_Shape is a light handle, so this shares the geometry that was just built instead of
    // duplicating it.
    body->Shape().shape = shape;
    return body;
}

// An edge through the points: a spline when smooth (closed ones periodic), else a polyline.
TopoDS_Wire ProfileWire(const std::vector<gp_Pnt>& points, bool smooth, bool closed) {
    if (smooth) {
        // The kernel's arrays run from 1 to the number of points, the vector from 0, hence the
        // shift by one in the loop.
        Handle(TColgp_HArray1OfPnt) through = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            through->SetValue(static_cast<int>(i) + 1, points[i]);
        // For a closed profile the curve is periodic and returns to the first point by itself, so
        // the list must not repeat that point at its end. MakeExtrudedBody refuses such lists
        // before coming here.
        GeomAPI_Interpolate interpolate(through, closed, kPointTolerance);
        interpolate.Perform();
        if (!interpolate.IsDone())
            Refuse("no spline runs through the profile points");
        return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(interpolate.Curve())).Wire();
    }
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : points)
        polygon.Add(p);
    if (closed)
        polygon.Close();
    if (!polygon.IsDone())
        Refuse("the profile points make no polygon");
    return polygon.Wire();
}

// Two equal neighbours would give an edge without length or a spline with no distance between two
// of its points. The numbers in the message count from 0. The last point is not compared with the
// first, so a maker that closes its profile has to do that itself.
void DistinctNeighbours(const std::vector<gp_Pnt>& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].Distance(points[i - 1]) <= kPointTolerance)
            Refuse("profile points " + std::to_string(i - 1) + " and " + std::to_string(i) + " coincide");
}

// Clamped uniform knots for `count` control points of the degree.
void ClampedKnots(int count, int degree, TColStd_Array1OfReal& knots, TColStd_Array1OfInteger& mults) {
    // The count must be above the degree, or there is no span to divide by; MakeNurbsBody checks
    // this first. With 5 points and degree 2 there are 3 spans, the knots are 0, 1/3, 2/3 and 1
    // and their multiplicities 3, 1, 1 and 3. These add up to 8, which is count + degree + 1, as
    // the kernel demands.
    const int spans = count - degree;
    knots.Resize(1, spans + 1, false);
    mults.Resize(1, spans + 1, false);
    for (int i = 0; i <= spans; ++i) {
        knots(i + 1) = static_cast<double>(i) / spans;
        // Repeating an end knot degree + 1 times makes the surface start and end exactly on the
        // outer control points. With a single span, both knots are end knots.
        mults(i + 1) = (i == 0 || i == spans) ? degree + 1 : 1;
    }
}

void QuietKernelMessages() {
    // The static's initializer runs once, even when several threads arrive together. The effect is
    // on the whole process: stream printers are taken off the default messenger and not put back.
    static const bool quiet = [] {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
        return true;
    }();
    (void)quiet;
}

} // namespace

std::unique_ptr<IwBrep> MakeBoxBody(IwContext& context, double width, double depth, double height) {
    Positive(width, "the width");
    Positive(depth, "the depth");
    Positive(height, "the height");
    return Body(context, "box", [&] {
        // The corner is moved by half the width and depth, so a box of 2 by 3 by 4 covers x from
        // -1 to 1, y from -1.5 to 1.5 and z from 0 to 4.
        return BRepPrimAPI_MakeBox(gp_Pnt(-width / 2, -depth / 2, 0), width, depth, height).Shape();
    });
}

std::unique_ptr<IwBrep> MakeCylinderBody(IwContext& context, double radius, double height) {
    Positive(radius, "the radius");
    Positive(height, "the height");
    return Body(context, "cylinder", [&] { return BRepPrimAPI_MakeCylinder(radius, height).Shape(); });
}

std::unique_ptr<IwBrep> MakeSphereBody(IwContext& context, double radius) {
    Positive(radius, "the radius");
    return Body(context, "sphere", [&] { return BRepPrimAPI_MakeSphere(radius).Shape(); });
}

std::unique_ptr<IwBrep> MakeConeBody(IwContext& context, double baseRadius, double topRadius, double height) {
    Positive(height, "the height");
    for (const double r : {baseRadius, topRadius})
        if (!(r >= 0) || !std::isfinite(r))
            Refuse("a radius must be 0 or a positive number");
    // The kernel's cone builder does not accept equal radii, which would make a cylinder. Two
    // radii of 0 are refused here as well, since each alone passes the test above.
    if (std::fabs(baseRadius - topRadius) <= kPointTolerance)
        Refuse("the two radii must differ");
    return Body(context, "cone", [&] { return BRepPrimAPI_MakeCone(baseRadius, topRadius, height).Shape(); });
}

std::unique_ptr<IwBrep> MakeRevolvedBody(IwContext& context, const std::vector<ProfilePoint>& profile,
                                         double angleDegrees, bool smooth) {
    if (profile.size() < 2)
        Refuse("a profile needs at least 2 points");
    // Written as a negated range so that NaN is refused too.
    if (!(angleDegrees > 0 && angleDegrees <= 360))
        Refuse("the angle must lie above 0 and at most 360 degrees");
    std::vector<gp_Pnt> points;
    bool offAxis = false;
    for (const ProfilePoint& p : profile) {
        if (!(p.x >= 0))
            Refuse("a profile radius must not be negative");
        // One point away from the axis is enough. With none, the profile would enclose no area and
        // there would be no face to turn.
        offAxis = offAxis || p.x > kPointTolerance;
        // The profile's x becomes the distance from the Z axis and its y the height, so the
        // outline lies in the XZ plane.
        points.emplace_back(p.x, 0, p.y);
    }
    if (!offAxis)
        Refuse("the profile lies on the axis");
    DistinctNeighbours(points);
    return Body(context, "revolved body", [&] {
        // The profile, closed along the axis, bounds the face that is turned.
        BRepBuilderAPI_MakeWire wire(ProfileWire(points, smooth, false));
        // The added edges run on from the last point to the axis, along the axis and back out to
        // the first point, so each joins the end of the wire before it. For the profile (1, 0),
        // (1, 2) they go from radius 1 to 0 at height 2, down the axis to height 0, and out to
        // radius 1.
        const gp_Pnt first = points.front(), last = points.back();
        const gp_Pnt lastOnAxis(0, 0, last.Z()), firstOnAxis(0, 0, first.Z());
        // An end already on the axis needs no joining edge, and one without length could not be
        // built. The same holds for the axis edge when both ends have the same height.
        if (last.Distance(lastOnAxis) > kPointTolerance)
            wire.Add(BRepBuilderAPI_MakeEdge(last, lastOnAxis).Edge());
        if (lastOnAxis.Distance(firstOnAxis) > kPointTolerance)
            wire.Add(BRepBuilderAPI_MakeEdge(lastOnAxis, firstOnAxis).Edge());
        if (firstOnAxis.Distance(first) > kPointTolerance)
            wire.Add(BRepBuilderAPI_MakeEdge(firstOnAxis, first).Edge());
        // The flag `true` accepts a planar face only, which an outline in the XZ plane always
        // allows.
        const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
        return BRepPrimAPI_MakeRevol(face, gp_Ax1(gp::Origin(), gp::DZ()), angleDegrees * M_PI / 180.0)
            .Shape();
    });
}

std::unique_ptr<IwBrep> MakeExtrudedBody(IwContext& context, const std::vector<ProfilePoint>& profile,
                                         double height, bool smooth) {
    if (profile.size() < 3)
        Refuse("a profile needs at least 3 points");
    Positive(height, "the height");
    std::vector<gp_Pnt> points;
    for (const ProfilePoint& p : profile)
        points.emplace_back(p.x, p.y, 0);
    DistinctNeighbours(points);
    // ProfileWire adds the closing stretch itself. A list such as (0, 0), (1, 0), (1, 1), (0, 0)
    // would make that stretch run between two equal points.
    if (points.front().Distance(points.back()) <= kPointTolerance)
        Refuse("the profile closes by itself: leave out its last point");
    return Body(context, "extruded body", [&] {
        const TopoDS_Face face = BRepBuilderAPI_MakeFace(ProfileWire(points, smooth, true), true).Face();
        return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, height)).Shape();
    });
}

std::unique_ptr<IwBrep> MakeNurbsBody(IwContext& context, int degreeU, int degreeV,
                                      const std::vector<std::vector<GridPoint>>& points,
                                      const std::vector<std::vector<double>>& weights) {
    // The degrees are checked before the grid is looked at, so the sums degree + 1 below work on
    // small numbers only.
    for (const int degree : {degreeU, degreeV})
        if (degree < 1 || degree > 9)
            Refuse("a degree must lie in 1 to 9");
    const int rows = static_cast<int>(points.size());
    // The width comes from the first row. An empty grid gives 0 columns without touching front(),
    // and the next test refuses it.
    const int columns = rows > 0 ? static_cast<int>(points.front().size()) : 0;
    if (rows < degreeU + 1 || columns < degreeV + 1)
        Refuse("the grid needs at least degree + 1 points in each direction");
    for (const auto& row : points)
        if (static_cast<int>(row.size()) != columns)
            Refuse("every row of points must be as long as the first");
    // An empty weight list means a plain spline. The weights are then all filled with 1.0, which
    // leaves the shape the same and lets one constructor serve both cases.
    const bool rational = !weights.empty();
    if (rational && static_cast<int>(weights.size()) != rows)
        Refuse("the weights need one row per row of points");
    TColgp_Array2OfPnt poles(1, rows, 1, columns);
    TColStd_Array2OfReal poleWeights(1, rows, 1, columns);
    for (int i = 0; i < rows; ++i) {
        // The row length is checked before the inner loop reads weights[i][j]; the row count was
        // checked above.
        if (rational && static_cast<int>(weights[i].size()) != columns)
            Refuse("the weights need one weight per point");
        for (int j = 0; j < columns; ++j) {
            const GridPoint& p = points[i][j];
            poles(i + 1, j + 1) = gp_Pnt(p.x, p.y, p.z);
            const double w = rational ? weights[i][j] : 1.0;
            Positive(w, "a weight");
            poleWeights(i + 1, j + 1) = w;
        }
    }
    return Body(context, "spline sheet", [&] {
        TColStd_Array1OfReal uKnots, vKnots;
        TColStd_Array1OfInteger uMults, vMults;
        ClampedKnots(rows, degreeU, uKnots, uMults);
        ClampedKnots(columns, degreeV, vKnots, vMults);
        Handle(Geom_BSplineSurface) surface =
            new Geom_BSplineSurface(poles, poleWeights, uKnots, vKnots, uMults, vMults, degreeU, degreeV);
        return BRepBuilderAPI_MakeFace(surface, kPointTolerance).Shape();
    });
}

namespace {

// The kernel's readers trust the file: a damaged STEP or kernel body file (a reference to a missing or
// wrong entity, a loop of references, a location raised to a huge power) can crash them, recurse until
// the stack runs out or loop for hours. Each file is read in a child process of its own, which hands the
// shape back as a kernel body file the kernel wrote; a child that fails, dies or uses up its processor
// time refuses the file instead of taking the host with it.
enum class BodyFormat { Step, Kernel };

// The child's processor time: 2 seconds and 20 more for each megabyte of file.
rlim_t ReadingSeconds(const std::string& name) {
    std::error_code ec;
    // With the error code no exception is thrown: a file whose size cannot be had counts as 0
    // bytes and gets the 2 seconds, and the reader then reports it. The division drops fractions,
    // so 120,000 bytes give 2 + 2 = 4 seconds.
    const std::uintmax_t bytes = std::filesystem::file_size(name, ec);
    return 2 + static_cast<rlim_t>((ec ? 0 : bytes) / 50000);
}

TopoDS_Shape ReadApart(const std::string& name, BodyFormat format) {
    const bool step = format == BodyFormat::Step;
    std::string shapeFile = (std::filesystem::temp_directory_path() / "zsolid_body_XXXXXX").string();
    // mkstemp replaces the X characters in the string itself, so shapeFile holds the real name
    // from here on. It also creates the file. The descriptor can be closed because both processes
    // open the file by name.
    const int fd = ::mkstemp(shapeFile.data());
    if (fd < 0)
        Refuse("cannot be read: no temporary file for the kernel's reader");
    ::close(fd);
    const rlim_t seconds = ReadingSeconds(name);
    // Output still waiting in stdio buffers would be copied into the child by the fork and might
    // be written twice.
    std::fflush(nullptr);
    // On failure fork gives -1. Neither the child's block nor the waiting loop is entered then,
    // and the code below removes the temporary file and refuses.
    const pid_t child = ::fork();
    if (child == 0) {
        // A crash ends the child alone: none of the parent's handlers runs in it.
        for (const int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGXCPU})
            ::signal(crash, SIG_DFL);
        // At the soft limit the system sends SIGXCPU, which ends the child by default; one second
        // later the hard limit ends it with SIGKILL. The parent treats both signals as time used
        // up.
        const rlimit cpu{seconds, seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        // The child never returns: an exception out of the reader ends it as a failure, rather than
        // letting it go on as a second host.
        int code = 5;
        // The exit code tells the parent what happened: 0 for a shape written, 2 for a file that
        // did not read or an exception, 3 for no valid shape, 4 for a failed write. The child
        // leaves by _exit, so it does not run the exit handlers and static destructors it
        // inherited from the host.
        try {
            TopoDS_Shape shape;
            if (step) {
                STEPControl_Reader reader;
                if (reader.ReadFile(name.c_str()) != IFSelect_RetDone)
                    ::_exit(2);
                // A STEP file may hold several root entities. All are translated, and OneShape()
                // gathers them in one compound when there is more than one.
                reader.TransferRoots();
                shape = reader.OneShape();
            } else {
                BRep_Builder builder;
                if (!BRepTools::Read(shape, name.c_str(), builder))
                    ::_exit(2);
            }
            // The kernel's check trusts the shape too: a damaged one is checked here, and only a valid
            // body goes back.
            if (shape.IsNull() || !BRepCheck_Analyzer(shape).IsValid())
                code = 3;
            else
                code = BRepTools::Write(shape, shapeFile.c_str()) ? 0 : 4;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    // A child that neither ends nor spends its processor time (one stuck on a lock another thread of the
    // host held when it was made) is ended once twice its time has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * seconds + 5);
    int status = 0;
    pid_t reaped = -1;
    // The pause doubles from 100 microseconds to at most 20 milliseconds, so small files come back
    // quickly while long reads cost the host little. The child is polled before the deadline is
    // tested, so one that has finished is not killed for being late.
    for (auto pause = std::chrono::microseconds(100); child > 0;) {
        reaped = ::waitpid(child, &status, WNOHANG);
        if (reaped == child || (reaped < 0 && errno != EINTR))
            break;
        // This clock counts elapsed time, unlike the child's own limit. A file given 4 seconds of
        // processor time gets 2 * 4 + 5 = 13 seconds here.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            do
                reaped = ::waitpid(child, &status, 0);
            while (reaped < 0 && errno == EINTR); // a signal to the host does not abandon the child
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    // The status means something only when the child was really collected, so the tests on it
    // below come after the refusal for `waited`.
    const bool waited = child > 0 && reaped == child;
    TopoDS_Shape shape;
    BRep_Builder builder;
    // The order matters: the temporary file is read only after the child has reported with 0 that
    // it wrote the whole shape.
    const bool read = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                      BRepTools::Read(shape, shapeFile.c_str(), builder);
    ::unlink(shapeFile.c_str());
    // The temporary file is already removed here, so none of the refusals below leaves it behind.
    const char* kind = step ? "STEP file" : "kernel body file";
    if (!waited)
        Refuse("cannot be read: the kernel's reader did not start");
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        Refuse(std::string("is a damaged ") + kind + ": the kernel's reader did not finish in " +
               std::to_string(seconds) + " seconds");
    if (WIFSIGNALED(status))
        Refuse(std::string("is a damaged ") + kind + ": the kernel's reader failed on it");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        Refuse(std::string("cannot be read as a ") + kind);
    // Exit code 3 is let through on purpose: the null shape it leads to is refused by Body. This
    // line catches a failed write and a shape that was written but did not read back.
    if (!read && WIFEXITED(status) && WEXITSTATUS(status) != 3)
        Refuse("cannot be read: the kernel reader's shape did not come back");
    return shape; // null when the file holds no valid shape
}

} // namespace

std::unique_ptr<IwBrep> ReadBodyFile(IwContext& context, const std::filesystem::path& file,
                                     double metresPerUnit) {
    Positive(metresPerUnit, "the scene unit");
    std::string extension = file.extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char can hold for letters outside ASCII.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string name = file.string();
    // This comes before the fork in ReadApart, so the child inherits the silenced messenger.
    QuietKernelMessages();
    return Body(context, "body file", [&] {
        TopoDS_Shape shape;
        if (extension == ".step" || extension == ".stp") {
            shape = ReadApart(name, BodyFormat::Step);
            // The kernel reads STEP lengths in millimetres.
            gp_Trsf toScene;
            // The factor is scene units per millimetre. With a scene unit of 0.01 metres it is
            // 0.1, and a box 30 mm high becomes 3 units high.
            toScene.SetScale(gp::Origin(), 0.001 / metresPerUnit);
            if (!shape.IsNull())
                shape = BRepBuilderAPI_Transform(shape, toScene, true).Shape();
        } else if (extension == ".brep" || extension == ".brp") {
            shape = ReadApart(name, BodyFormat::Kernel);
        } else {
            Refuse("is neither a STEP (.step, .stp) nor a kernel (.brep, .brp) file");
        }
        return shape;
    });
}

} // namespace zsolid
