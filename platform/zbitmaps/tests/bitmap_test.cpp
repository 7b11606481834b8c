#include "platform/zbitmaps/bitmap.h"

#include "platform/zassets/fileresolution.h"

#include <gtest/gtest.h>

TEST(BitmapTex, ReadsTheImageSizeAndKeepsItsPlacement) {
    IFileResolutionManager::GetInstance()->SetSceneFolder(u"" ZARN_TEST_DATA);
    BitmapTex* map = NewDefaultBitmapTex();
    map->SetName(u"Wood");
    map->SetMapName(u"red3x2.png"); // relative: found beside the scene
    Bitmap* bm = map->GetBitmap(0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->Width(), 3);
    EXPECT_EQ(bm->Height(), 2);
    EXPECT_EQ(map->GetBitmap(0), bm); // loaded once

    StdUVGen* uv = map->GetUVGen();
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(map->GetTheUVGen(), uv);
    EXPECT_EQ(uv->GetTextureTiling(), U_WRAP | V_WRAP);
    uv->SetUScl(2.0f, 0);
    uv->SetTextureTiling(V_MIRROR);

    auto* copy = static_cast<BitmapTex*>(map->Clone());
    EXPECT_EQ(WStr(copy->GetMapName()), WStr(u"red3x2.png"));
    EXPECT_EQ(copy->GetUVGen()->GetUScl(0), 2.0f);
    EXPECT_NE(copy->GetUVGen(), uv);
    EXPECT_EQ(copy->GetFullName(false), WStr(u"Wood ( Bitmap )"));
    copy->DeleteMe();

    for (const MCHAR* bad : {u"truncated.png", u"missing.png", u""}) {
        map->SetMapName(bad);
        EXPECT_EQ(map->GetBitmap(0), nullptr) << WStr(bad).ToUTF8();
    }
    BitmapInfo info(u"red3x2.png");
    info.SetRequestedColorSpace(u"Raw", 2);
    map->SetBitmapInfo(info);
    ASSERT_NE(map->GetBitmap(0), nullptr);
    EXPECT_EQ(map->GetBitmapInfo().GetRequestedColorSpace(), WStr(u"Raw"));
    map->DeleteMe();
    IFileResolutionManager::GetInstance()->SetSceneFolder(WStr());
}
