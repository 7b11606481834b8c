#include "platform/zkernel/fpinterface.h"

#include "platform/zarnutil/exceptions.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/classdesc.h"

#include <gtest/gtest.h>

namespace {

class OwnerDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"Owner"; }
    SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(1, 2); }
    const MCHAR* Category() override { return u""; }
};

enum { fnGetFlag, fnSetFlag, fnAdd, fnEcho };

// A static interface with one property (getter 0, setter 1), two functions and an enumeration.
class Options : public FPStaticInterface {
public:
    explicit Options(ClassDesc* owner, unsigned flags = 0)
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x100, 0x200),
              u"TestOptions",
              0,
              owner,
              flags,
              {{fnAdd, u"add", 0, TYPE_INT, -1, 1, {{u"a", 0, TYPE_INT}, {u"b", 0, TYPE_INT}}},
               {fnEcho, u"echo", 0, TYPE_TSTR_BV, -1, 1, {{u"text", 0, TYPE_TSTR_BV}}}},
              {{fnGetFlag, fnSetFlag, u"Flag", 1, TYPE_bool}},
              {{7, {{u"Low", 0}, {u"High", 1}}}}}) {}
    bool flag = true;

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        switch (fid) {
        case fnGetFlag:
            result = FPValue::Bool(flag);
            return FPS_OK;
        case fnSetFlag:
            flag = p->params[0].AsBool();
            return FPS_OK;
        case fnAdd:
            result = FPValue::Int(p->params[0].AsInt() + p->params[1].AsInt());
            return FPS_OK;
        case fnEcho:
            result = FPValue::String(p->params[0].AsString(), TYPE_TSTR_BV);
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
    }
};

} // namespace

TEST(FPInterface, DispatchesByIdWithItsErrorCases) {
    OwnerDesc owner;
    Options options(&owner);
    ASSERT_EQ(owner.NumFPInterfaces(), 1);
    EXPECT_EQ(owner.GetFPInterface(0), &options);
    EXPECT_THROW(owner.GetFPInterface(1), ZarnSDK::Util::TabOutOfRangeException);

    FPValue result;
    FPParams args{FPValue::Int(2), FPValue::Int(40)};
    EXPECT_EQ(options.Invoke(fnAdd, result, &args), FPS_OK);
    EXPECT_EQ(result.AsInt(), 42);
    EXPECT_EQ(options.Invoke(fnGetFlag, result), FPS_OK);
    EXPECT_TRUE(result.AsBool());
    FPParams off{FPValue::Bool(false)};
    EXPECT_EQ(options.Invoke(fnSetFlag, &off), FPS_OK);
    EXPECT_FALSE(options.flag);

    EXPECT_EQ(options.Invoke(8, result), FPS_NO_SUCH_FUNCTION);
    FPParams none;
    try {
        options.Invoke(fnSetFlag, &none);
        ADD_FAILURE() << "no exception";
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Argument index out of bounds, passed into a ZarnSDK::Array::operator[]");
    }
    FPParams wrongKind{FPValue::String(u"text")};
    EXPECT_THROW(options.Invoke(fnSetFlag, &wrongKind), ZarnSDK::Util::ZarnException);

    EXPECT_EQ(options.FindFn(u"ADD"), fnAdd);
    EXPECT_EQ(options.FindFn(u"flag"), fnGetFlag); // a property answers with its getter
    EXPECT_EQ(options.FindFn(u"missing"), FP_NO_FUNCTION);
    ASSERT_NE(options.GetEnum(7), nullptr);
    EXPECT_EQ(options.GetEnum(7)->items[1].code, 1);
    EXPECT_EQ(options.GetPropDef(u"FLAG")->setter_ID, fnSetFlag);
    EXPECT_EQ(options.GetFnDef(fnEcho)->params[0].type, TYPE_TSTR_BV);
}

TEST(FPInterface, StaticAndCoreInterfacesAreFoundUntilDestroyed) {
    {
        Options options(nullptr, FP_CORE);
        EXPECT_EQ(FindPublishedInterface(u"testoptions"), &options);
        EXPECT_EQ(GetCOREInterface(Interface_ID(0x100, 0x200)), &options);
    }
    EXPECT_EQ(FindPublishedInterface(u"TestOptions"), nullptr);
    EXPECT_EQ(GetCOREInterface(Interface_ID(0x100, 0x200)), nullptr);
}

namespace {

// A mixin: objects answer the interface; the descriptor is shared and not reachable by name.
FPInterfaceDesc g_mixinDesc(FPInterfaceDeclaration{Interface_ID(0x300, 0x400),
                                                   u"Mixin",
                                                   0,
                                                   nullptr,
                                                   FP_MIXIN,
                                                   {{0, u"value", 0, TYPE_INT, -1, 0, {}}},
                                                   {},
                                                   {}});

class WithMixin : public ReferenceTarget, public FPMixinInterface {
public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == Interface_ID(0x300, 0x400) ? static_cast<FPMixinInterface*>(this) : nullptr;
    }
    using ReferenceTarget::GetInterface;
    FPInterfaceDesc* GetDesc() override { return &g_mixinDesc; }

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams*) override {
        if (fid != 0)
            return FPS_NO_SUCH_FUNCTION;
        result = FPValue::Int(5);
        return FPS_OK;
    }
};

} // namespace

TEST(FPInterface, MixinsAnswerThroughTheirObject) {
    EXPECT_EQ(FindPublishedInterface(u"Mixin"), nullptr);
    WithMixin object;
    auto* fpi = dynamic_cast<FPInterface*>(object.GetInterface(Interface_ID(0x300, 0x400)));
    ASSERT_NE(fpi, nullptr);
    EXPECT_EQ(fpi->GetID(), Interface_ID(0x300, 0x400));
    FPValue result;
    EXPECT_EQ(fpi->Invoke(fpi->FindFn(u"value"), result), FPS_OK);
    EXPECT_EQ(result.AsInt(), 5);
    EXPECT_EQ(object.GetInterface(Interface_ID(1, 1)), nullptr);
}

TEST(FPValue, ReadsConvertBetweenNumbersAndRefuseOtherKinds) {
    EXPECT_EQ(FPValue::Float(2.75f).AsInt(), 2);
    EXPECT_FLOAT_EQ(FPValue::Int(3).AsFloat(), 3.0f);
    EXPECT_TRUE(FPValue::Int(2, TYPE_BOOL).AsBool());
    EXPECT_FALSE(FPValue::Float(0.0f).AsBool());
    EXPECT_EQ(FPValue::String(u"x").AsString(), WStr(u"x"));
    EXPECT_THROW(FPValue::String(u"x").AsInt(), ZarnSDK::Util::ZarnException);
    EXPECT_THROW(FPValue::Int(1).AsString(), ZarnSDK::Util::ZarnException);
    EXPECT_THROW(FPValue::Tab(TYPE_INT, {FPValue::Int(1)}).AsInt(), ZarnSDK::Util::ZarnException);
    EXPECT_EQ(FPValue::Tab(TYPE_INT, {FPValue::Int(1)}).type, TYPE_INT | TYPE_TAB);
    EXPECT_EQ(FPValue().AsNode(), nullptr);
    EXPECT_EQ(FPValue::Point(Point3(1, 2, 3), TYPE_RGBA).AsColor(), Color(1, 2, 3));
    EXPECT_EQ(FPValue::Point(Point3(1, 2, 3)).AsPoint4(), Point4(1, 2, 3, 1));
    EXPECT_EQ(FPValue::Matrix(Matrix3()).AsMatrix3(), Matrix3());
    EXPECT_THROW(FPValue::Matrix(Matrix3()).AsPoint3(), ZarnSDK::Util::ZarnException);
    FPValue v = FPValue::Int(4);
    v.Free();
    EXPECT_TRUE(v.IsVoid());
    // 64-bit integers read as an int only when they fit.
    EXPECT_EQ(FPValue::Int64(5000000000LL).AsInt64(), 5000000000LL);
    EXPECT_EQ(FPValue::Int64(-7).AsInt(), -7);
    EXPECT_THROW(FPValue::Int64(5000000000LL).AsInt(), ZarnSDK::Util::ZarnException);
    EXPECT_TRUE(FPValue::Int64(1LL << 40).AsBool());
    EXPECT_EQ(FPValue::Int(9).AsInt64(), 9);
}

namespace {

class Started : public FPStaticInterface {
public:
    explicit Started(Interface_ID id)
        : FPStaticInterface(FPInterfaceDeclaration{id, u"TestStarted", 0, nullptr, FP_CORE, {}, {}, {}}) {}
    void Init() override { ++inits; }
    int inits = 0;
};

} // namespace

TEST(FPInterface, CoreInterfacesStartOnce) {
    Started a(Interface_ID(0x77, 1));
    InitCOREInterfaces();
    Started b(Interface_ID(0x77, 2));
    InitCOREInterfaces();
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(b.inits, 1);
    EXPECT_EQ(a.GetInterface(Interface_ID(0x77, 1)), &a);
    EXPECT_EQ(a.GetInterface(Interface_ID(0x77, 2)), nullptr);
}

TEST(FPValue, ReferencesReachTheCallersStorageAndRefuseOtherKinds) {
    int handle = 0;
    bool inside = false;
    Tab<int> kinds;
    Tab<Point3*> points;
    BitArray bits;
    const FPValue intRef = FPValue::Ref(&handle);
    const FPValue enumsRef = FPValue::Ref(&kinds, TYPE_ENUM);
    EXPECT_EQ(intRef.type, 0x1001);
    EXPECT_EQ(FPValue::Ref(&inside).type, 0x1042);
    EXPECT_EQ(FPValue::Ref(&bits).type, 0x1033);
    EXPECT_EQ(FPValue::Ref(static_cast<Mesh*>(nullptr)).type, 0x1035);
    EXPECT_EQ(FPValue::Ref(&points).type, 0x1803);
    EXPECT_EQ(enumsRef.type, 0x182d);
    *intRef.IntRef() = 7;
    *FPValue::Ref(&inside).BoolRef() = true;
    enumsRef.IntTabRef()->AppendItem(2);
    EXPECT_EQ(handle, 7);
    EXPECT_TRUE(inside);
    EXPECT_EQ(kinds.Count(), 1);
    EXPECT_EQ(FPValue::Ref(&points).Point3TabRef(), &points);
    // A value is no reference, and a reference of one kind is not one of another.
    EXPECT_THROW(FPValue::Int(1).IntRef(), ZarnSDK::Util::ZarnException);
    EXPECT_THROW(intRef.BoolRef(), ZarnSDK::Util::ZarnException);
    EXPECT_THROW(intRef.IntTabRef(), ZarnSDK::Util::ZarnException);
    EXPECT_THROW(enumsRef.IntRef(), ZarnSDK::Util::ZarnException);
    EXPECT_THROW(intRef.AsInt(), ZarnSDK::Util::ZarnException);
}
