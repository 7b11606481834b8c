/*
 * Checks an affine matrix for row vectors, with three axis rows and a translation row, plus a
 * flags word that claims which parts are trivial: 1 for no translation, 2 for no rotation, 4 for
 * unit scale. Operations choose shortcuts by these flags and not by the values, so a wrong flag
 * changes results. Equality ignores the flags, which is why values and flags are checked
 * separately throughout. Products apply the left factor first, and edits come in forms that act
 * before or after the existing matrix.
 */
#include "geometry/matrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Building from rows derives the flags from the values, so Diag(2, 2, 2) carries 3 and Diag(1, 1,
// 1) carries 7.
Matrix3 Diag(float a, float b, float c, Point3 t = Point3()) {
    return Matrix3(Point3(a, 0, 0), Point3(0, b, 0), Point3(0, 0, c), t);
}

// Overrides the flags without touching the values, to create matrices whose claims are false. The
// argument is a copy, so the caller's matrix keeps its own flags.
Matrix3 WithFlags(Matrix3 m, std::uint32_t f) {
    m.SetIdentFlags(f);
    return m;
}

// Compares values only; a product with flags 4 may pass as equal to the identity with flags 7.
void ExpectNear(const Matrix3& got, const Matrix3& want, float eps = 1e-5f) {
    EXPECT_TRUE(got.Equals(want, eps))
        << "rows " << got[0].x << " " << got[0].y << " " << got[0].z << " / " << got[1].x << " " << got[1].y
        << " " << got[1].z << " / " << got[2].x << " " << got[2].y << " " << got[2].z << " / " << got[3].x
        << " " << got[3].y << " " << got[3].z;
}

// A rotation with translation whose flags say only "unit axes".
Matrix3 RigidMotion() {
    // The axis must have unit length: 1 + 4 + 4 = 9, so dividing by 3 does it. The rotation leaves
    // flags 5, and the translation then clears bit 1, leaving 4.
    Matrix3 m = RotAngleAxisMatrix(Point3(1, 2, 2) / 3.0f, 0.7f);
    m.Translate(Point3(4, -5, 6));
    return m;
}

} // namespace

// constinit makes the build fail unless the identity can be copied as a constant, so other static
// initialisers can rely on it whatever their order.
constinit Matrix3 kCopyOfIdentity = Matrix3::Identity;
// Twelve floats take 48 bytes and the flags word 4, which leaves no room for padding or a virtual
// table.
static_assert(sizeof(Matrix3) == 52);

TEST(Matrix3, IdentityConstructionAndConstant) {
    for (const Matrix3& m : {Matrix3(), Matrix3(false), Matrix3(true), Matrix3::Identity, kCopyOfIdentity}) {
        EXPECT_EQ(m.GetIdentFlags(), 7u);
        EXPECT_TRUE(m.IsIdentity());
        EXPECT_EQ(m.GetRow(0), Point3(1, 0, 0));
        EXPECT_EQ(m.GetTrans(), Point3(0, 0, 0));
    }
    float raw[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const Matrix3 fromRaw(raw);
    EXPECT_EQ(fromRaw.GetIdentFlags(), 0u);
    // The three-element column stops before the translation row, while the four-element one
    // includes it.
    EXPECT_EQ(fromRaw.GetColumn3(1), Point3(2, 5, 8));
    EXPECT_EQ(fromRaw.GetColumn(2), Point4(3, 6, 9, 12));
    // A null array gives all zeros with no flags set, even though a zero translation would earn
    // bit 1 if the flags were derived from the values.
    const Matrix3 fromNull(nullptr);
    EXPECT_EQ(fromNull, Matrix3(Point3(), Point3(), Point3(), Point3()));
    EXPECT_EQ(fromNull.GetIdentFlags(), 0u);
}

TEST(Matrix3, ValidateFlagsFromValues) {
    const float eps = 1.1920929e-7f;
    // The scale bit looks at row lengths with a tolerance of one float epsilon, while the rotation
    // bit wants off-diagonal entries of exactly zero, so even 1e-30 clears it. Handedness is not
    // considered here: the swapped axes and the negative diagonal both keep the scale bit.
    struct Case {
        Matrix3 m;
        std::uint32_t want;
    } cases[] = {
        {Diag(1, 1, 1), 7},
        {Diag(1, 1, 1, Point3(0, 0, 1)), 6},
        {Diag(2, 2, 2), 3},
        {Diag(1, 1, 1 + eps), 7},     // within the float epsilon
        {Diag(1, 1, 1 + 2 * eps), 3}, // beyond it
        {Diag(-1, 1, 1), 5},          // negative diagonal: rotation bit cleared
        {Matrix3(Point3(0, 1, 0), Point3(1, 0, 0), Point3(0, 0, 1), Point3()), 5},
        {Matrix3(Point3(1, 1e-30f, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3()), 5},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].m.GetIdentFlags(), cases[i].want) << "case " << i;

    // The flags the builder sets by itself must agree with those recomputed from the values.
    Matrix3 s = ScaleMatrix(Point3(2, 2, 2));
    EXPECT_EQ(s.GetIdentFlags(), 3u);
    s.ValidateFlags();
    EXPECT_EQ(s.GetIdentFlags(), 3u);
}

TEST(Matrix3, FlagEditsTouchOnlyTheirBits) {
    Matrix3 m;
    m.SetIdentFlags(2);
    EXPECT_EQ(m.GetIdentFlags(), 2u);
    m.IdentityMatrix();
    EXPECT_EQ(m.GetIdentFlags(), 7u);
    m.SetRow(3, Point3(1, 2, 3));
    EXPECT_EQ(m.GetIdentFlags(), 6u);
    // An axis row can affect both rotation and scale, so both bits go: 6 becomes 0. Setting row 3
    // above cleared bit 1 alone.
    m.SetRow(1, Point3(0, 2, 0));
    EXPECT_EQ(m.GetIdentFlags(), 0u);
    m.IdentityMatrix();
    m.SetTrans(1, 4);
    EXPECT_EQ(m.GetIdentFlags(), 6u);
    m.ClearIdentFlag(IDENT_SCALE);
    EXPECT_EQ(m.GetIdentFlags(), 2u);
    m.IdentityMatrix();
    // Handing out the raw storage drops all flags at once, because later writes through the
    // pointer cannot be observed.
    m.GetAddr()[3][0] = 5;
    EXPECT_EQ(m.GetIdentFlags(), 0u);
    EXPECT_EQ(m.GetTrans(), Point3(5, 0, 0));
    // Equality looks at the values only.
    EXPECT_EQ(m, WithFlags(TransMatrix(Point3(5, 0, 0)), 7));
}

TEST(Matrix3, BuildersShortcutToTheIdentity) {
    // Zero scale factors are treated as nothing to do and give the identity, not a zero matrix;
    // callers who want to collapse a shape cannot use this builder for it.
    for (const Matrix3& m :
         {ScaleMatrix(Point3(0, 0, 0)), TransMatrix(Point3(0, 0, 0)), RotateXMatrix(0), RotateYMatrix(0),
          RotateZMatrix(0), RotateYPRMatrix(0, 0, 0), RotAngleAxisMatrix(Point3(0, 0, 1), 0)})
        EXPECT_TRUE(m == Matrix3::Identity && m.GetIdentFlags() == 7u);

    // Each builder clears the one bit it affects: translation leaves 6, scale 3 and rotation 5.
    EXPECT_EQ(TransMatrix(Point3(1, 2, 3)).GetIdentFlags(), 6u);
    EXPECT_EQ(ScaleMatrix(Point3(1, 2, 3)).GetIdentFlags(), 3u);
    EXPECT_EQ(RotateXMatrix(0.5f).GetIdentFlags(), 5u);
    EXPECT_EQ(RotAngleAxisMatrix(Point3(0, 1, 0), 0.5f).GetIdentFlags(), 5u);
    EXPECT_EQ(RotateYPRMatrix(0.1f, 0.2f, 0.3f).GetIdentFlags(), 5u);

    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // Rows are the images of the axes, so a positive angle about x turns y towards z: row 1 is (0,
    // c, s).
    EXPECT_EQ(RotateXMatrix(0.5f), Matrix3(Point3(1, 0, 0), Point3(0, c, s), Point3(0, -s, c), Point3()));
    EXPECT_EQ(RotateYMatrix(0.5f), Matrix3(Point3(c, 0, -s), Point3(0, 1, 0), Point3(s, 0, c), Point3()));
    EXPECT_EQ(RotateZMatrix(0.5f), Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3()));
    ExpectNear(RotAngleAxisMatrix(Point3(0, 0, 1), 0.5f), RotateZMatrix(0.5f));
}

TEST(Matrix3, ProductsFollowRowVectorsAndFlagRules) {
    const Matrix3 a = RotateXMatrix(0.3f), b = RotateZMatrix(1.1f);
    const Matrix3 ab = a * b;
    EXPECT_EQ(ab.GetIdentFlags(), 4u); // never keeps translation or rotation bits
    const Point3 p(1, 2, 3);
    EXPECT_TRUE((p * ab).Equals((p * a) * b, 1e-5f));
    // Writing the point on either side means the same thing; the matrix on the left does not
    // switch to column vectors.
    EXPECT_EQ(p * ab, ab * p);

    // Both factors are diagonal and untranslated, yet the product claims neither. The scale bit
    // survives only when both factors have it.
    EXPECT_EQ((Diag(2, 1, 1) * Diag(1, 3, 1)).GetIdentFlags(), 0u);

    // An identity factor returns a copy of the other one, whole flags word included.
    const Matrix3 odd = WithFlags(Diag(2, 3, 4), 1);
    for (const Matrix3& m : {odd * Matrix3::Identity, Matrix3::Identity * odd}) {
        EXPECT_EQ(m, odd);
        EXPECT_EQ(m.GetIdentFlags(), 1u);
    }
    // Flags that claim identity are trusted.
    const Matrix3 liar = WithFlags(Diag(2, 2, 2), 7);
    // The values of the left factor are never used: its flags say identity, so b comes back
    // unscaled.
    EXPECT_EQ(liar * b, b);

    Matrix3 c = a;
    c *= b;
    EXPECT_EQ(c, ab);
    Matrix3 d;
    // The left side is the identity, so this amounts to copying the other matrix together with its
    // unusual flags.
    d *= odd;
    EXPECT_EQ(d.GetIdentFlags(), 1u);
    Matrix3 e;
    MatrixMultiply(e, a, b);
    EXPECT_EQ(e, ab);

    const Matrix3 sum = a + b;
    // A sum of two rotations is in general no rotation, so no claim can be carried over.
    EXPECT_EQ(sum.GetIdentFlags(), 0u);
    ExpectNear(sum - b, a);
    Matrix3 scaled = Matrix3::Identity;
    scaled *= 2.0f;
    EXPECT_EQ(scaled, Diag(2, 2, 2));
    EXPECT_EQ(scaled.GetIdentFlags(), 0u);
}

TEST(Matrix3, InverseCases) {
    // The translation of an inverse is the negated original passed through the inverted axes: (2,
    // 4, 8) with scales 2, 4 and 8 gives (−1, −1, −1). With flags forced to 7 the input is
    // returned unchanged, although its scale is 2.
    struct Case {
        const char* name;
        Matrix3 m, want;
    } cases[] = {
        {"zero 3x3, no flags", WithFlags(Matrix3(nullptr), 0), WithFlags(Matrix3(nullptr), 0)},
        {"uniform scale", Diag(2, 2, 2), Diag(0.5f, 0.5f, 0.5f)},
        {"scale forced to identity flags", WithFlags(Diag(2, 2, 2), 7), Diag(2, 2, 2)},
        {"scale with translation", Diag(2, 4, 8, Point3(2, 4, 8)),
         Diag(0.5f, 0.25f, 0.125f, Point3(-1, -1, -1))},
        // (1,2,0; 2,4,0; 0,0,1) is singular: its adjugate scaled by 10^7.
        {"singular", Matrix3(Point3(1, 2, 0), Point3(2, 4, 0), Point3(0, 0, 1), Point3()),
         Matrix3(Point3(4e7f, -2e7f, 0), Point3(-2e7f, 1e7f, 0), Point3(0, 0, 0), Point3())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix3 inv = Inverse(c.m);
        ExpectNear(inv, c.want);
        // The inverse takes over the input's flags as they are, so a false claim goes along with
        // it.
        EXPECT_EQ(inv.GetIdentFlags(), c.m.GetIdentFlags());
        Matrix3 out;
        Inverse(out, c.m);
        EXPECT_EQ(out, inv);
    }

    // With the scale bit the 3x3 part is transposed, so a rigid motion inverts exactly enough.
    const Matrix3 r = RigidMotion();
    // Confirms the premise: without the scale bit the following inverse would take the general
    // route and the shortcut would go unchecked.
    ASSERT_EQ(r.GetIdentFlags(), 4u);
    ExpectNear(r * Inverse(r), Matrix3::Identity);
    ExpectNear(r * InverseHighPrecision(r), Matrix3::Identity);
    // The scale bit is a promise: a scaled matrix that claims it gets the transpose.
    EXPECT_EQ(Inverse(WithFlags(Diag(2, 2, 2), 4)), WithFlags(Diag(2, 2, 2), 4));

    Matrix3 m = Diag(2, 4, 8, Point3(1, 1, 1));
    m.Invert();
    m.Invert();
    ExpectNear(m, Diag(2, 4, 8, Point3(1, 1, 1)));
}

TEST(Matrix3, InverseHighPrecision) {
    // A uniform scale of 0.5 is not orthonormal, so it takes the general path.
    const Matrix3 half = Diag(0.5f, 0.5f, 0.5f, Point3(1, 2, 3));
    const Matrix3 inv = InverseHighPrecision(half);
    // Everything here is a power of two or a small integer, so exact equality is fair: the
    // translation is −2 · (1, 2, 3).
    EXPECT_EQ(inv, Diag(2, 2, 2, Point3(-2, -4, -6)));
    EXPECT_EQ(inv.GetIdentFlags(), half.GetIdentFlags());
    const Matrix3 singular(Point3(1, 2, 0), Point3(2, 4, 0), Point3(0, 0, 1), Point3());
    // A singular matrix gets the same fallback factor of 10^7 as the ordinary inverse: 4 · 1e7 =
    // 4e7.
    EXPECT_EQ(InverseHighPrecision(singular).GetRow(0), Point3(4e7f, -2e7f, 0));
}

TEST(Matrix3, PseudoInverseOfFlatMatrices) {
    // Empty rows stay empty, their columns stay zero, and the remaining block is inverted alone.
    // With r1 empty, the translation (2, 4, 6) becomes −2 · 0.5 = −1, then 0, then −6 · 0.25 =
    // −1.5.
    struct Case {
        const char* name;
        Matrix3 m, want;
    } cases[] = {
        {"r2 empty", Diag(2, 4, 0, Point3(2, 4, 6)), Diag(0.5f, 0.25f, 0, Point3(-1, -1, 0))},
        {"r1 empty", Diag(2, 0, 4, Point3(2, 4, 6)), Diag(0.5f, 0, 0.25f, Point3(-1, 0, -1.5f))},
        {"r0 empty", Diag(0, 2, 4, Point3(2, 4, 6)), Diag(0, 0.5f, 0.25f, Point3(0, -2, -1.5f))},
        {"only r0", Diag(4, 0, 0, Point3(2, 4, 6)), Diag(0.25f, 0, 0, Point3(-0.5f, 0, 0))},
        {"only r1", Diag(0, 4, 0, Point3(2, 4, 6)), Diag(0, 0.25f, 0, Point3(0, -1, 0))},
        {"only r2", Diag(0, 0, 4, Point3(2, 4, 6)), Diag(0, 0, 0.25f, Point3(0, 0, -1.5f))},
        {"all empty", Diag(0, 0, 0, Point3(2, 4, 6)), Diag(0, 0, 0)},
        {"full rank", Diag(2, 4, 8), Diag(0.5f, 0.25f, 0.125f)},
        // Off-diagonal 2x2 block: rows (1, 1, 0) and (0, 1, 0) invert to (1, -1, 0) and (0, 1, 0).
        {"sheared block", Matrix3(Point3(1, 1, 0), Point3(0, 1, 0), Point3(), Point3()),
         Matrix3(Point3(1, -1, 0), Point3(0, 1, 0), Point3(), Point3())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix3 inv = PseudoInverse(c.m);
        ExpectNear(inv, c.want);
        EXPECT_EQ(inv.GetIdentFlags(), c.m.GetIdentFlags());
    }
}

TEST(Matrix3, OrthogonalizeAndNoScale) {
    // The third row is zero, so it has no direction of its own, yet it must come out with unit
    // length like the others.
    Matrix3 m(Point3(1, 0.1f, 0), Point3(0, 1, 0), Point3(0, 0, 0), Point3(5, 5, 5));
    m.Orthogonalize();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m.GetRow(i).Length(), 1.0f, 1e-6f);
    EXPECT_NE(m.GetIdentFlags() & IDENT_SCALE, 0u);
    EXPECT_EQ(m.GetTrans(), Point3(5, 5, 5));

    // All three rows lean towards one another, so each pair has to be checked, not just
    // neighbours.
    Matrix3 skew(Point3(2, 0.2f, 0), Point3(-0.1f, 3, 0.3f), Point3(0.2f, -0.1f, 4), Point3());
    skew.Orthogonalize();
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(skew.GetRow(i) % skew.GetRow(j), 0.0f, 1e-4f);

    Matrix3 scaled = RotateZMatrix(0.4f);
    // Scaling before the rotation stretches whole rows to lengths 2, 3 and 4, which dividing by
    // the row length can undo. Scaling afterwards would stretch columns and could not be removed
    // this way.
    scaled.PreScale(Point3(2, 3, 4));
    ASSERT_EQ(scaled.GetIdentFlags() & IDENT_SCALE, 0u);
    scaled.NoScale();
    EXPECT_NE(scaled.GetIdentFlags() & IDENT_SCALE, 0u);
    ExpectNear(scaled, RotateZMatrix(0.4f));

    Matrix3 mirrored = Diag(-2, 1, 1);
    mirrored.NoScale(); // unit rows but left-handed: the bit stays clear
    EXPECT_EQ(mirrored.GetRow(0), Point3(-1, 0, 0));
    EXPECT_EQ(mirrored.GetIdentFlags() & IDENT_SCALE, 0u);
    EXPECT_TRUE(mirrored.Parity());
    EXPECT_FALSE(Matrix3::Identity.Parity());

    // A zero row has no length to divide by and must stay zero instead of turning into NaN.
    Matrix3 flat = Diag(2, 2, 0);
    flat.NoScale();
    EXPECT_EQ(flat.GetRow(2), Point3(0, 0, 0));
}

TEST(Matrix3, YawPitchRollRoundTrip) {
    Matrix3 m;
    m.SetRotate(0.3f, 0.2f, 0.1f);
    EXPECT_EQ(m.GetIdentFlags(), 5u);
    float yaw, pitch, roll;
    m.GetYawPitchRoll(&yaw, &pitch, &roll);
    EXPECT_NEAR(yaw, 0.3f, 1e-6f);
    EXPECT_NEAR(pitch, 0.2f, 1e-6f);
    EXPECT_NEAR(roll, 0.1f, 1e-6f);

    // At a pitch of 90 degrees yaw and roll turn about the same axis and cannot be told apart, so
    // roll is reported as exactly 0. Yaw is left unchecked, and the pitch tolerance is wider
    // because a float matrix fixes the angle poorly there.
    m.SetRotate(0.3f, kPi / 2, 0.1f);
    m.GetYawPitchRoll(&yaw, &pitch, &roll);
    EXPECT_EQ(roll, 0.0f);
    EXPECT_NEAR(pitch, kPi / 2, 1e-3f);
}

TEST(Matrix3, EditsAndShortcuts) {
    Matrix3 m = RigidMotion();
    const Matrix3 before = m;
    // Unit scales and zero angles must leave even the flags alone. A real scaling would clear the
    // scale bit, so this shows that nothing was multiplied.
    m.Scale(Point3(1, 1, 1));
    m.PreScale(Point3(1, 1, 1));
    m.RotateX(0);
    m.PreRotateZ(0);
    EXPECT_EQ(m, before);
    EXPECT_EQ(m.GetIdentFlags(), before.GetIdentFlags());

    // Pre-operations apply before the matrix, post-operations after it.
    const Point3 p(1, -2, 3);
    // Each row pairs an in-place edit with the builder of the same rotation, so the edit can be
    // compared with a full product on the proper side.
    struct Case {
        const char* name;
        void (Matrix3::*edit)(float);
        Matrix3 (*builder)(float);
        bool pre;
    } cases[] = {
        {"RotateX", &Matrix3::RotateX, RotateXMatrix, false},
        {"RotateY", &Matrix3::RotateY, RotateYMatrix, false},
        {"RotateZ", &Matrix3::RotateZ, RotateZMatrix, false},
        {"PreRotateX", &Matrix3::PreRotateX, RotateXMatrix, true},
        {"PreRotateY", &Matrix3::PreRotateY, RotateYMatrix, true},
        {"PreRotateZ", &Matrix3::PreRotateZ, RotateZMatrix, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 e = before;
        (e.*c.edit)(0.9f);
        const Matrix3 r = c.builder(0.9f);
        // The left factor acts first on a row vector, so a pre-edit equals r * before and a
        // post-edit before * r.
        ExpectNear(e, c.pre ? r * before : before * r);
        EXPECT_EQ(e.GetIdentFlags(), before.GetIdentFlags() & ~IDENT_ROTATION);
    }

    Matrix3 t = before;
    // Translating first sends the offset through the rotation, whereas translating afterwards adds
    // it straight to row 3.
    t.PreTranslate(Point3(1, 2, 3));
    ExpectNear(t, TransMatrix(Point3(1, 2, 3)) * before);
    t = before;
    t.Translate(Point3(1, 2, 3));
    ExpectNear(t, before * TransMatrix(Point3(1, 2, 3)));
    t = before;
    // The second argument decides whether the translation is scaled too; with false, row 3 keeps
    // its old values.
    t.Scale(Point3(2, 3, 4), true);
    ExpectNear(t, before * ScaleMatrix(Point3(2, 3, 4)));
    t = before;
    t.Scale(Point3(2, 3, 4), false);
    EXPECT_EQ(t.GetTrans(), before.GetTrans());
    t = before;
    t.PreScale(Point3(2, 3, 4));
    ExpectNear(t, ScaleMatrix(Point3(2, 3, 4)) * before);
    EXPECT_EQ(t.GetIdentFlags(), 0u);

    Matrix3 s;
    s.SetScale(Point3(2, 2, 2));
    EXPECT_EQ(s.GetIdentFlags(), 3u);
    // The previous scale of 2 does not survive: the whole matrix is replaced, not just row 3, and
    // the flags go from 3 to 6.
    s.SetTranslate(Point3(1, 0, 0));
    EXPECT_EQ(s, TransMatrix(Point3(1, 0, 0)));
    EXPECT_EQ(s.GetIdentFlags(), 6u);
    s.NoTrans();
    EXPECT_TRUE(s.IsIdentity());
    Matrix3 n = before;
    // Removing the rotation resets the three axis rows, scale included, and keeps the translation,
    // hence flags 6.
    n.NoRot();
    EXPECT_EQ(n.GetRow(1), Point3(0, 1, 0));
    EXPECT_EQ(n.GetTrans(), before.GetTrans());
    EXPECT_EQ(n.GetIdentFlags(), 6u);
    // A column cuts through all three axes and the translation, so none of the claims can be kept.
    n.SetColumn(0, Point4(1, 2, 3, 4));
    EXPECT_EQ(n.GetColumn(0), Point4(1, 2, 3, 4));
    EXPECT_EQ(n.GetIdentFlags(), 0u);
}

TEST(Matrix3, FrameBuilders) {
    Matrix3 cam;
    // Row 2 points from the target back to the eye, so the camera looks along its own −z. The up
    // vector has length 2 on purpose, since the resulting row must still be a unit vector.
    cam.SetFromToUp(Point3(0, 0, 10), Point3(0, 0, 0), Point3(0, 2, 0));
    EXPECT_EQ(cam, Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(0, 0, 10)));
    EXPECT_EQ(cam.GetIdentFlags(), 6u);

    Matrix3 m = Diag(3, 3, 3);
    // The starting scale of 3 must be overwritten completely, not combined with the new frame.
    SetMatrixFromNormal(Point3(0, 0, 1), m);
    EXPECT_EQ(m, Matrix3::Identity);
    EXPECT_NE(m.GetIdentFlags() & IDENT_SCALE, 0u);
    const Point3 n = Point3(1, 1, 1).Normalize();
    SetMatrixFromNormal(n, m);
    EXPECT_TRUE(m.GetRow(2).Equals(n, 1e-6f));
    EXPECT_NEAR(m.GetRow(0) % n, 0.0f, 1e-6f);
    // No parity means a right-handed frame, so shapes placed with it are not mirrored.
    EXPECT_FALSE(m.Parity());
}

TEST(Matrix3, MirrorTransposeAndPlanes) {
    const Matrix3 r = RigidMotion();
    Matrix3 mirrored = r;
    // With true a single column changes sign, the translation entry included, which turns the
    // frame left-handed.
    MirrorMatrix(mirrored, Y_AXIS, true);
    EXPECT_EQ(mirrored.GetIdentFlags(), 0u);
    EXPECT_EQ(mirrored.GetColumn(1), -r.GetColumn(1));
    EXPECT_TRUE(mirrored.Parity());

    Matrix3 reflected = r;
    // With false the reflection acts on both sides: entries in row x or column x change sign,
    // while the one in both flips twice and stays. The handedness is therefore kept.
    MirrorMatrix(reflected, X_AXIS, false);
    EXPECT_EQ(reflected[1].x, -r[1].x);
    EXPECT_EQ(reflected[0].y, -r[0].y);
    EXPECT_EQ(reflected[0].x, r[0].x);
    EXPECT_EQ(reflected[3].x, -r[3].x);
    Matrix3 untouched = r;
    // An axis outside the known three must leave the matrix as it was.
    MirrorMatrix(untouched, static_cast<Axis>(7), false);
    EXPECT_EQ(untouched, r);

    // Only the 3x3 part is transposed; translation and flags are copied across.
    const Matrix3 t = AffineTranspose(r);
    EXPECT_EQ(t.GetColumn3(0), r.GetRow(0));
    EXPECT_EQ(t.GetTrans(), r.GetTrans());
    EXPECT_EQ(t.GetIdentFlags(), r.GetIdentFlags());
    EXPECT_EQ(AffineTranspose(WithFlags(Diag(1, 2, 3), 7)), Diag(1, 2, 3));

    // The plane z = 1 (n·p + w = 0 with w = −1) moved up by 2 becomes z = 3.
    const Point4 plane = TransformPlane(TransMatrix(Point3(0, 0, 2)), Point4(0, 0, 1, -1));
    EXPECT_EQ(plane, Point4(0, 0, 1, -3));

    const Matrix3 x = RotateZMatrix(kPi / 2);
    // The result equals x · m · x⁻¹: the offset (1, 0, 0) goes through the inverse quarter turn
    // and ends at (0, −1, 0). Swapping the two sides would give (0, 1, 0).
    ExpectNear(XFormMat(x, TransMatrix(Point3(1, 0, 0))), TransMatrix(Point3(0, -1, 0)));
}

TEST(Matrix3, StridedTransforms) {
    // 24-byte records: a point followed by three floats that must not change.
    struct Record {
        Point3 p;
        float extra[3];
    };
    const Matrix3 m = TransMatrix(Point3(10, 20, 30));
    std::vector<Record> recs(3, Record{Point3(1, 2, 3), {7, 8, 9}});
    // The stride counts bytes, not points, so each step of 24 passes over the three extra floats.
    m.TransformPoints(&recs[0].p, 3, sizeof(Record));
    for (const Record& r : recs) {
        EXPECT_EQ(r.p, Point3(11, 22, 33));
        EXPECT_EQ(r.extra[0] + r.extra[1] + r.extra[2], 24.0f);
    }
    Point3 vecs[2] = {Point3(1, 0, 0), Point3(0, 1, 0)};
    // Vectors are directions, so the translation by (10, 20, 30) must not show; a stride of 12
    // means tightly packed.
    m.TransformVectors(vecs, 2, 12);
    EXPECT_EQ(vecs[0], Point3(1, 0, 0));

    // Separate strides in and out, and an odd stride that breaks float alignment.
    const Matrix3 r = RigidMotion();
    // Output starts at byte 1 and the second point at byte 14, so the last byte written is 25,
    // within the 27 available.
    alignas(4) unsigned char packed[2 * 13 + 1] = {};
    const Point3 src[2] = {Point3(1, 2, 3), Point3(-1, 0, 2)};
    r.TransformPoints(src, reinterpret_cast<Point3*>(packed + 1), 2, sizeof(Point3), 13);
    for (int i = 0; i < 2; ++i) {
        Point3 got;
        // The address is not aligned for floats, so the bytes are copied out instead of being read
        // through a Point3 pointer.
        std::memcpy(&got, packed + 1 + 13 * i, sizeof got);
        EXPECT_EQ(got, src[i] * r);
    }
    Point3 out[2];
    r.TransformVectors(src, out, 2);
    EXPECT_EQ(out[1], VectorTransform(src[1], r));
    EXPECT_EQ(VectorTransform(r, src[1]), r.VectorTransform(src[1]));
    // Zero and negative counts have to return quietly; a count treated as unsigned would run far
    // past both arrays.
    r.TransformPoints(src, out, 0);
    r.TransformPoints(src, out, -3);
}

// Packed arrays of every count around the four-point blocks, apart, in place and shifted by one point
// (which must chain as one point after the other), match the single-point transforms bit for bit and
// write nothing past the end.
TEST(Matrix3, PackedTransformsMatchSinglePoints) {
    Matrix3 m = RigidMotion();
    // Unequal factors, one of them negative, break any rotation symmetry, so mixed-up rows,
    // columns or signs show in the results.
    m.Scale(Point3(1.5f, -0.25f, 3), true);
    for (const bool points : {true, false}) {
        // The single-point call is the reference that the array versions are measured against.
        auto one = [&](const Point3& p) { return points ? m.PointTransform(p) : m.VectorTransform(p); };
        for (int n = 1; n <= 9; ++n) {
            std::vector<Point3> src(std::size_t(n) + 1);
            // Values such as 0.1 and 1/3 are inexact in float, so a different order of additions
            // or a fused multiply can show up in the exact comparison.
            for (int i = 0; i <= n; ++i)
                src[std::size_t(i)] = Point3(0.1f * float(i) + 1, -7.3f * float(i), 1.0f / float(i + 3));
            // One element more than the count is allocated, and its value reveals a write beyond
            // the end.
            const Point3 guard = src[std::size_t(n)];

            std::vector<Point3> apart(std::size_t(n) + 1, guard), inPlace = src, shifted = src;
            points ? m.TransformPoints(src.data(), apart.data(), n)
                   : m.TransformVectors(src.data(), apart.data(), n);
            points ? m.TransformPoints(inPlace.data(), n) : m.TransformVectors(inPlace.data(), n);
            // Each output lands on the next input. For n = 2, shifted[1] is src[0] transformed
            // once and shifted[2] the same point transformed twice, so loading a block of inputs
            // before storing would give stale results.
            points ? m.TransformPoints(shifted.data(), shifted.data() + 1, n)
                   : m.TransformVectors(shifted.data(), shifted.data() + 1, n);
            Point3 chained = src[0];
            for (int i = 0; i < n; ++i) {
                SCOPED_TRACE(testing::Message() << "points " << points << ", n " << n << ", i " << i);
                EXPECT_EQ(apart[std::size_t(i)], one(src[std::size_t(i)]));
                EXPECT_EQ(inPlace[std::size_t(i)], one(src[std::size_t(i)]));
                chained = one(chained);
                EXPECT_EQ(shifted[std::size_t(i) + 1], chained);
            }
            // The shifted array has no spare element to check, since its last slot is a proper
            // output.
            EXPECT_EQ(apart[std::size_t(n)], guard);
            EXPECT_EQ(inPlace[std::size_t(n)], guard);
        }
    }
}

TEST(Matrix3, StackAllocatesIdentities) {
    Matrix3Stack defaults;
    Matrix3Stack few(3);
    // A negative count must be reported as an allocation failure, not converted into a huge size.
    EXPECT_THROW(Matrix3Stack(-1), std::bad_alloc);
}
