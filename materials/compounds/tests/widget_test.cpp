// The compound's rollup offscreen: rows and labels, button texts, drops, the browse dialog and the
// context menu, through the material editor's parameter owned->

#include "materials/compounds/compound_objects.h"
#include "materials/compounds/compound_widgets.h"
#include "platform/ZarnQtBridge/material_browser.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/zarnhost/channel_adapters.h"
#include "platform/zkernel/mapclipboard.h"
#include "platform/zkernel/prompts.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

namespace Compounds {
namespace {

// Nothing here holds the new map. Tests that offer it where it may be refused keep it in a
// RefHolder of their own.
Texmap* NewMap(const MCHAR* name) {
    Texmap* map = CreateHostMap(u"bitmap");
    map->SetName(name);
    return map;
}

// Gives each test a compound with one named map input, "Colour", wired to slot 1 of a standard
// material, and a parameter panel to show it in. The helpers reach the widgets through the panel,
// so the tests see what a user of the material editor would see.
class Rollup : public ::testing::Test {
protected:
    void SetUp() override {
        zarnqt_test::EnsureHost();
        owned = std::make_unique<ZarnSDK::MtlParamsPanel>();
        // The clipboard is shared by the whole process, so it is emptied before and after each
        // test. A map left over would add paste entries to the menus.
        ZarnSDK::MapClipboard::Set(nullptr);
        compound->SetName(u"C");
        input = compound->addInput();
        input->SetType(TYPE_TEXMAP);
        input->SetName(u"Colour");
        compound->addMember(material.get());
        input->connect(material.get(), 1);
    }
    void TearDown() override {
        // The panel goes first, while the compound it edits is still alive.
        owned.reset();
        ZarnSDK::MapClipboard::Set(nullptr);
    }
    // The compound is handed to the panel once, and then waiting events are run, because the
    // rollup rebuilds itself through the event loop. The answer is null unless there is exactly
    // one rollup of the expected class.
    QCompoundParamWidget* Widget() {
        if (owned->Edited() != compound.get())
            owned->Edit(compound.get());
        QCoreApplication::processEvents();
        return owned->NumRollups() == 1 ? qobject_cast<QCompoundParamWidget*>(owned->Rollup(0)) : nullptr;
    }
    std::vector<QString> Labels() {
        std::vector<QString> texts;
        QCompoundParamWidget* widget = Widget();
        if (!widget) {
            // The failure is recorded here, as an empty list alone could pass for a rollup without
            // rows.
            ADD_FAILURE() << "no rollup";
            return texts;
        }
        for (QLabel* l : widget->findChildren<QLabel*>())
            texts.push_back(l->text());
        return texts;
    }
    // Fetches the button afresh on each call. A rebuild may replace the buttons, so a pointer from
    // before a change of source should not be used after it.
    QCompoundInputButton* Button(int row = 0) {
        QCompoundParamWidget* widget = Widget();
        if (!widget)
            return nullptr;
        auto buttons = widget->findChildren<QCompoundInputButton*>();
        return row < buttons.size() ? buttons[row] : nullptr;
    }
    // A drop of the object on the button; whether the button took it.
    static bool Drop(QCompoundInputButton* button, ReferenceTarget* object, int flag = 0) {
        ZarnSDK::QzarnRefDADMimeData data(object, flag);
        // A drop is two events, as in a real drag: the button must first accept the drag on entry,
        // and if it does not, no drop is sent.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &drop);
        return drop.isAccepted();
    }
    // The menu is filled but not shown, so the entries can be read without a popup waiting for
    // input.
    static std::vector<QString> Entries(QCompoundInputButton* button) {
        QMenu menu;
        button->BuildContextMenu(menu);
        std::vector<QString> texts;
        for (QAction* a : menu.actions())
            texts.push_back(a->text());
        return texts;
    }
    // Triggers the action with this text on a menu built for the purpose. An entry that is not
    // there is passed over in silence, so tests check the list or the effect as well.
    static void Choose(QCompoundInputButton* button, const QString& entry) {
        QMenu menu;
        button->BuildContextMenu(menu);
        for (QAction* a : menu.actions())
            if (a->text() == entry)
                a->trigger();
        QCoreApplication::processEvents();
    }

    RefHolder<CompoundMap> compound{new CompoundMap};
    RefHolder<Mtl> material{CreateHostMaterial(u"standard")};
    ICompoundIO* input = nullptr;
    std::unique_ptr<ZarnSDK::MtlParamsPanel> owned;
    };

TEST_F(Rollup, LabelsNamedInputsAndFollowsRenames) {
    ICompoundIO* ready = compound->addInput();
    // A label gets a colon just when the name lacks one: "Colour" is shown as "Colour:", while
    // "Ready:" stays as it is.
    ready->SetName(u"Ready:");
    compound->addInput(); // no name: no row
    EXPECT_EQ(Labels(), (std::vector<QString>{"Colour:", "Ready:"}));
    EXPECT_GE(Widget()->minimumWidth(), 320);
    input->SetName(u"Tint");
    QCoreApplication::processEvents();
    EXPECT_EQ(Labels(), (std::vector<QString>{"Tint:", "Ready:"}));
}

TEST_F(Rollup, ButtonsShowTheSourceAndTakeOnlyFittingDrops) {
    QCompoundInputButton* button = Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "No Map");
    EXPECT_EQ(button->toolTip(), "Click to pick a Map (or drop a map).");
    EXPECT_EQ(button->GetDragSuperClassID(), TEXMAP_CLASS_ID);

    RefHolder<Mtl> other(CreateHostMaterial(u"standard"));
    // The input has the texture map type, so a material is turned away.
    EXPECT_FALSE(Drop(button, other.get()));
    Texmap* wood = NewMap(u"Wood");
    // The holder keeps the map alive through the refused drop, when no connection refers to it
    // yet.
    RefHolder<Texmap> keep(wood);
    EXPECT_FALSE(Drop(button, wood, 1)); // another kind of drag
    ASSERT_TRUE(Drop(Button(), wood));
    QCoreApplication::processEvents(); // the rebuild the drop caused runs after it
    EXPECT_EQ(Button()->text(), QString::fromStdU16String(wood->GetFullName(true).str()));
    // The drop goes the whole way: the input takes the map as its source and passes it on to slot
    // 1 of the material.
    EXPECT_EQ(material->GetSubTexmap(1), wood);
    EXPECT_EQ(Button()->GetDragReferenceTarget(), wood);

    // A channel adapter stands for its source's channel.
    RefHolder<CompoundMap> source(new CompoundMap);
    source->SetName(u"Source");
    // Three outputs are made and the last one is used, so a channel lost on the way would not be
    // mistaken for the default.
    for (int i = 0; i < 3; ++i)
        source->addOutput()->SetType(TYPE_TEXMAP);
    source->getOutput(2)->SetName(u"third");
    RefHolder<ReferenceTarget> adapter(MakeChannelAdapter(source.get(), 2));
    ASSERT_TRUE(adapter);
    // The adapter is taken apart on dropping. The input is connected to the source compound and
    // channel 2, as the lines below check, and not to the adapter object.
    ASSERT_TRUE(Drop(Button(), adapter.get()));
    ReferenceTarget* connected = nullptr;
    int channel = -1;
    ASSERT_TRUE(input->GetExternalConnection(connected, &channel));
    EXPECT_EQ(connected, source.get());
    EXPECT_EQ(channel, 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Button()->text().endsWith(" - third")) << Button()->text().toStdString();
}

TEST_F(Rollup, PickingAsksTheBrowserAndCancellingChangesNothing) {
    Button()->click(); // nothing answers: cancelled
    ReferenceTarget* connected = nullptr;
    ASSERT_TRUE(input->GetExternalConnection(connected, nullptr));
    EXPECT_EQ(connected, nullptr);

    WStr error;
    // The answer is queued before the click, because the dialog is asked for during the click and
    // would otherwise count as cancelled, as above.
    ASSERT_TRUE(ZarnSDK::PromptService::Get().QueueDialogAnswer(u"materialBrowser: set classes Bitmap; click ok", &error))
        << error.ToUTF8();
    Button()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(input->GetExternalConnection(connected, nullptr));
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->ClassID(), BMTEX_CLASS_ID);
}

TEST_F(Rollup, TheContextMenuCutsCopiesPastesAndClears) {
    // With no source and an empty clipboard there is nothing to offer, so the menu has no entries.
    EXPECT_TRUE(Entries(Button()).empty());
    Texmap* wood = NewMap(u"Wood");
    ASSERT_TRUE(input->SetExternalConnection(wood, -1));
    EXPECT_EQ(Entries(Button()), (std::vector<QString>{"Cut", "Copy", "Clear"}));
    Choose(Button(), "Copy");
    EXPECT_EQ(ZarnSDK::MapClipboard::Get(), wood);
    // What is connected already is no instance to paste.
    EXPECT_EQ(Entries(Button()), (std::vector<QString>{"Cut", "Copy", "Paste (Copy)", "Clear"}));
    Choose(Button(), "Paste (Copy)");
    ReferenceTarget* connected = nullptr;
    ASSERT_TRUE(input->GetExternalConnection(connected, nullptr));
    // The pasted copy is a new object of the same class, so the source is no longer the map on the
    // clipboard. That is why the instance entry appears in the next check.
    EXPECT_NE(connected, wood);
    EXPECT_EQ(connected->ClassID(), BMTEX_CLASS_ID);
    EXPECT_EQ(Entries(Button()), (std::vector<QString>{"Cut", "Copy", "Paste (Copy)", "Paste (Instance)", "Clear"}));
    Choose(Button(), "Paste (Instance)");
    ASSERT_TRUE(input->GetExternalConnection(connected, nullptr));
    EXPECT_EQ(connected, wood);
    // Cutting empties the input but leaves the map on the clipboard, so both ways of pasting are
    // offered and there is nothing left to cut, copy or clear.
    Choose(Button(), "Cut");
    ASSERT_TRUE(input->GetExternalConnection(connected, nullptr));
    EXPECT_EQ(connected, nullptr);
    EXPECT_EQ(ZarnSDK::MapClipboard::Get(), wood);
    EXPECT_EQ(Entries(Button()), (std::vector<QString>{"Paste (Copy)", "Paste (Instance)"}));

    // A material on the clipboard is refused by a map input, and its copy does not stay behind.
    RefHolder<Mtl> other(CreateHostMaterial(u"standard"));
    ZarnSDK::MapClipboard::Set(other.get());
    Choose(Button(), "Paste (Copy)");
    ASSERT_TRUE(input->GetExternalConnection(connected, nullptr));
    EXPECT_EQ(connected, nullptr);
}

TEST_F(Rollup, DeletingTheCompoundEmptiesTheRollup) {
    QCompoundParamWidget* widget = Widget();
    ASSERT_NE(widget, nullptr);
    ASSERT_FALSE(Labels().empty());
    // The panel lets go of the compound first, so the widget below is the one under test when the
    // compound goes away.
    owned->Edit(nullptr);
    // A rollup made for the compound on its own, as the class makes it.
    QCompoundParamWidget loose(compound.get());
    // The compound has one named input, hence one label.
    EXPECT_EQ(loose.findChildren<QLabel*>().size(), 1);
    // Releasing the last holder deletes the compound while the widget still stands. The widget has
    // to notice this, forget its pointer and remove its rows once the waiting events have run.
    compound.Reset(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(loose.Compound(), nullptr);
    EXPECT_TRUE(loose.findChildren<QLabel*>().empty());
}

} // namespace
} // namespace Compounds

#include "platform/ZarnQtBridge/translation_loader.h"

namespace Compounds {
namespace {

TEST_F(Rollup, ButtonsSpeakTheHostsLanguage) {
    ZarnSDK::QzarnTranslationLoader german(QStringLiteral("Compounds"));
    // The language is installed before the first button is made, so the texts are already
    // translated when the widget is built.
    ASSERT_TRUE(german.Install(QStringLiteral("de-DE")));
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(Button()->text(), QString::fromUtf8("Keine Map"));
    Texmap* wood = NewMap(u"Wood");
    ASSERT_TRUE(input->SetExternalConnection(wood, -1));
    // These are the entries for cut, copy and clear. The clipboard is empty, so no paste entry is
    // expected in either language.
    EXPECT_EQ(Entries(Button()), (std::vector<QString>{"Ausschneiden", "Kopieren", QString::fromUtf8("Löschen")}));
}

} // namespace
} // namespace Compounds
