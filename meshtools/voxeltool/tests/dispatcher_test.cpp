// The published functions through the dispatcher: ids, parameter checks, results and by-reference
// outputs written straight into the caller's storage.

#include "meshtools/voxeltool/tests/voxel_fixtures.h"
#include "platform/zarnutil/exceptions.h"

#include <gtest/gtest.h>

using namespace voxel_test;

TEST(VoxelDispatcher, IdsParameterCountsAndResults) {
    VDBInterface& vdb = TheVDBInterface();
    EXPECT_EQ(vdb.flags, 4u);
    FPValue result = FPValue::Int(99);
    FPParams none;
    EXPECT_EQ(vdb.Invoke(21, result, &none), FPS_NO_SUCH_FUNCTION);
    EXPECT_EQ(vdb.Invoke(-1, result, &none), FPS_NO_SUCH_FUNCTION);
    EXPECT_EQ(result.AsInt(), 99); // untouched

    FPParams two{FPValue::Int(0), FPValue::Int(1)};
    try {
        vdb.Invoke(6, result, &two);
        ADD_FAILURE() << "no exception";
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        EXPECT_EQ(WStr(e.GetMessage()),
                  WStr(u"Argument index out of bounds, passed into a ZarnSDK::Array::operator[]"));
    }
    EXPECT_THROW(vdb.Invoke(5, result, nullptr), ZarnSDK::Util::OutOfRangeException);

    // A false answer is still a handled call.
    FPParams unknown{FPValue::Int(123456)};
    EXPECT_EQ(vdb.Invoke(5, result, &unknown), FPS_OK);
    EXPECT_EQ(result.type, TYPE_bool);
    EXPECT_FALSE(result.AsBool());
}

TEST(VoxelDispatcher, OutputsLandInTheCallersStorage) {
    VDBInterface& vdb = TheVDBInterface();
    FPValue result;
    int handle = -1;
    FPParams prepare{FPValue::Ref(&handle), FPValue::Float(0.1f), FPValue::Float(3.0f)};
    ASSERT_EQ(vdb.Invoke(0, result, &prepare), FPS_OK);
    ASSERT_TRUE(result.AsBool());
    ASSERT_GE(handle, 0);

    // Published order (mesh, handle, size, tm) onto the member's (mesh, size, handle, tm).
    Mesh cube = Cube(Point3(0, 0, 0), 1.0f);
    Matrix3 tm;
    FPParams toVolume{FPValue::Ref(&cube), FPValue::Int(handle), FPValue::Float(0.1f), FPValue::Ref(&tm)};
    ASSERT_EQ(vdb.Invoke(15, result, &toVolume), FPS_OK);
    EXPECT_TRUE(result.AsBool());

    Mesh out;
    FPParams toMesh{FPValue::Int(handle), FPValue::Ref(&out), FPValue::Ref(&tm), FPValue::Float(0.0f),
                    FPValue::Bool(false)};
    ASSERT_EQ(vdb.Invoke(12, result, &toMesh), FPS_OK);
    EXPECT_GT(out.getNumFaces(), 0);

    bool inside = false;
    FPParams one{FPValue::Int(handle), FPValue::Point(Point3(0.5f, 0.5f, 0.5f)), FPValue::Ref(&inside)};
    ASSERT_EQ(vdb.Invoke(19, result, &one), FPS_OK);
    EXPECT_TRUE(inside);

    Point3 in(0.5f, 0.5f, 0.5f), away(3, 3, 3);
    Tab<Point3*> points;
    points.AppendItem(&in);
    points.AppendItem(&away);
    BitArray bits;
    FPParams many{FPValue::Int(handle), FPValue::Ref(&points), FPValue::Ref(&bits)};
    ASSERT_EQ(vdb.Invoke(20, result, &many), FPS_OK);
    ASSERT_EQ(bits.GetSize(), 2);
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);

    // A value where the function wants a reference is the value's own error, raised before any change.
    FPParams wrong{FPValue::Int(3), FPValue::Float(0.1f), FPValue::Float(3.0f)};
    const int count = vdb.HandleCount();
    EXPECT_THROW(vdb.Invoke(0, result, &wrong), ZarnSDK::Util::ZarnException);
    EXPECT_EQ(vdb.HandleCount(), count);
}
