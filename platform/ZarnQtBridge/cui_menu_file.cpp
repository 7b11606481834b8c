// Reading and checking a menus file; see cui_menus.h for its form.

#include "platform/ZarnQtBridge/cui_menus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ZarnSDK {

namespace {

// A place in the file, as people read it: menus[2].items[0].menu
QString At(const QString& place, const QString& key) {
    // An empty place stands for the root of the file, so a key there is written alone: "menus" at
    // the root stays menus, while "items" at menus[2] gives menus[2].items.
    return place.isEmpty() ? key : place + u'.' + key;
}
QString At(const QString& place, qsizetype index) {
    return place + u'[' + QString::number(index) + u']';
}

// Fills definitions from JSON values. Each step that fails has already written the error when it
// returns, so a caller only passes the failure on. What was filled up to then stays half done,
// which is why ParseMenuFile reads into a vector of its own.
class Reader {
public:
    explicit Reader(QString& error) : error_(error) {}

    // The result is false in every case, so that a check can report and leave in one statement. An
    // empty place drops the "PLACE: " part, for problems of the file as a whole.
    bool Fail(const QString& place, const QString& problem) {
        error_ = place.isEmpty() ? problem : place + QStringLiteral(": ") + problem;
        return false;
    }

    // An unknown key is an error rather than ignored, so a misspelt "itmes" is reported and does
    // not quietly give an empty menu.
    bool OnlyKeys(const QJsonObject& object, const QString& place, std::initializer_list<const char*> keys) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const char* k) { return it.key() == QLatin1String(k); }))
                return Fail(At(place, it.key()), QStringLiteral("is not a key of this part of a menus file"));
        }
        return true;
    }

    std::optional<ZarnGuid> Guid(const QJsonValue& value, const QString& place) {
        if (!value.isString()) {
            Fail(place, QStringLiteral("wants a GUID text"));
            return std::nullopt;
        }
        const ZarnGuid guid(value.toString());
        // This one test covers both cases the message names. After it no menu and no sub-menu
        // entry carries the null GUID.
        if (guid.IsNull()) {
            Fail(place, QStringLiteral("\"%1\" is not a GUID, or the null one").arg(value.toString()));
            return std::nullopt;
        }
        return guid;
    }

    bool Item(const QJsonValue& value, const QString& place, CuiMenuItem& item) {
        if (!value.isObject())
            return Fail(place, QStringLiteral("wants an object"));
        const QJsonObject object = value.toObject();
        if (!OnlyKeys(object, place, {"action", "icon", "separator", "menu"}))
            return false;
        // Exactly one of the three keys decides the kind of the entry. An empty object counts 0
        // and {"action": "A", "separator": true} counts 2, and both are refused.
        const int kinds = int(object.contains(QLatin1String("action"))) +
                          int(object.contains(QLatin1String("separator"))) +
                          int(object.contains(QLatin1String("menu")));
        if (kinds != 1)
            return Fail(place, QStringLiteral("wants one of \"action\", \"separator\" and \"menu\""));
        if (object.contains(QLatin1String("icon")) && !object.contains(QLatin1String("action")))
            return Fail(At(place, QStringLiteral("icon")), QStringLiteral("belongs to an action"));
        if (object.contains(QLatin1String("action"))) {
            const QJsonValue text = object.value(QLatin1String("action"));
            // A missing key gives an undefined value, which passes the check below and turns into
            // an empty string, the mark of an action without an icon.
            const QJsonValue icon = object.value(QLatin1String("icon"));
            if (!text.isString())
                return Fail(At(place, QStringLiteral("action")), QStringLiteral("wants a text"));
            if (!icon.isUndefined() && !icon.isString())
                return Fail(At(place, QStringLiteral("icon")), QStringLiteral("wants an icon name"));
            item.kind = CuiMenuItem::Kind::Action;
            item.text = text.toString();
            item.icon = icon.toString();
        } else if (object.contains(QLatin1String("separator"))) {
            // The whole JSON value is compared, so false, 1 and the text "true" are refused as
            // well.
            if (object.value(QLatin1String("separator")) != QJsonValue(true))
                return Fail(At(place, QStringLiteral("separator")), QStringLiteral("wants true"));
            item.kind = CuiMenuItem::Kind::Separator;
        } else {
            // Only the form of the GUID is checked here. The menu it names may come later in the
            // file, so Structure looks it up once all menus are read.
            const auto guid = Guid(object.value(QLatin1String("menu")), At(place, QStringLiteral("menu")));
            if (!guid)
                return false;
            item.kind = CuiMenuItem::Kind::SubMenu;
            item.subMenu = *guid;
        }
        return true;
    }

    bool Menu(const QJsonValue& value, const QString& place, CuiMenuDefinition& menu) {
        if (!value.isObject())
            return Fail(place, QStringLiteral("wants an object"));
        const QJsonObject object = value.toObject();
        if (!OnlyKeys(object, place, {"guid", "title", "items"}))
            return false;
        const auto guid = Guid(object.value(QLatin1String("guid")), At(place, QStringLiteral("guid")));
        if (!guid)
            return false;
        menu.guid = *guid;
        const QJsonValue title = object.value(QLatin1String("title"));
        if (!title.isString())
            return Fail(At(place, QStringLiteral("title")), QStringLiteral("wants a text"));
        menu.title = title.toString();
        const QJsonValue items = object.value(QLatin1String("items"));
        // Leaving the key out gives an empty menu. A null is not the same as a missing key and
        // fails the array check below.
        if (items.isUndefined())
            return true;
        if (!items.isArray())
            return Fail(At(place, QStringLiteral("items")), QStringLiteral("wants an array"));
        const QJsonArray list = items.toArray();
        // Sized in advance so that entry i of the file fills element i, the same index that error
        // places show and Structure uses.
        menu.items.resize(static_cast<size_t>(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!Item(list[i], At(At(place, QStringLiteral("items")), i), menu.items[static_cast<size_t>(i)]))
                return false;
        }
        return true;
    }

private:
    QString& error_;
};

// Sub-menus name menus of the file and never contain themselves; no menu grows past the entry limit.
class Structure {
public:
    // emplace() keeps the first menu of a GUID and ignores later ones; Check() finds duplicates by
    // that. Both arguments are held by reference and must outlive the object.
    Structure(const std::vector<CuiMenuDefinition>& menus, QString& error) : menus_(menus), error_(error) {
        for (size_t i = 0; i < menus.size(); ++i)
            index_.emplace(menus[i].guid, i);
    }

    bool Check() {
        for (size_t i = 0; i < menus_.size(); ++i) {
            // The lookup cannot miss, since each GUID was put in by the constructor. If menus[0]
            // and menus[3] share one, the index holds 0, so the test fails at i = 3 and the
            // message names both.
            if (const auto first = index_.find(menus_[i].guid); first->second != i)
                return Fail(At(At(QStringLiteral("menus"), qsizetype(i)), QStringLiteral("guid")),
                            QStringLiteral("%1 is the GUID of menus[%2] too")
                                .arg(menus_[i].guid.ToString())
                                .arg(first->second));
        }
        state_.assign(menus_.size(), State::New);
        entries_.assign(menus_.size(), 0);
        // Each menu is a starting point, because a menu need not be reachable from another. Those
        // already visited as sub-menus return at once with their count kept.
        for (size_t i = 0; i < menus_.size(); ++i) {
            if (!Visit(i))
                return false;
            if (entries_[i] > CuiMenuManager::kMaxEntries)
                return Fail(
                    At(QStringLiteral("menus"), qsizetype(i)),
                    QStringLiteral("would build more than %1 entries").arg(CuiMenuManager::kMaxEntries));
        }
        return true;
    }

private:
    // New is not reached yet, Open is on the current path, and Done is fully checked with its
    // count in entries_. Meeting an Open menu again means a cycle; meeting a Done one only means
    // that it is used twice.
    enum class State { New, Open, Done };

    bool Fail(const QString& place, const QString& problem) {
        error_ = place + QStringLiteral(": ") + problem;
        return false;
    }

    // Depth first; the open menus are the path from the one being checked.
    bool Visit(size_t m) {
        if (state_[m] == State::Done)
            return true;
        state_[m] = State::Open;
        path_.push_back(m);
        std::uint64_t entries = 0;
        const auto& items = menus_[m].items;
        for (size_t k = 0; k < items.size(); ++k) {
            // A sub-menu entry counts for itself and then for all it holds: two actions and a
            // sub-menu of three entries make 2 + 1 + 3 = 6.
            ++entries;
            if (items[k].kind != CuiMenuItem::Kind::SubMenu)
                continue;
            const QString place =
                At(At(At(QStringLiteral("menus"), qsizetype(m)), QStringLiteral("items")), qsizetype(k)) +
                QStringLiteral(".menu");
            // This has to come before the state test below, which uses the index found.
            const auto sub = index_.find(items[k].subMenu);
            if (sub == index_.end())
                return Fail(place, QStringLiteral("names the menu %1, which the file does not define")
                                       .arg(items[k].subMenu.ToString()));
            if (state_[sub->second] == State::Open) {
                QString cycle;
                // The path is cut to start at the repeated menu. With A, B and C open and C naming
                // B, the text reads B -> C -> B, and A, which only leads there, is left out.
                for (auto it = std::find(path_.begin(), path_.end(), sub->second); it != path_.end(); ++it)
                    cycle += menus_[*it].guid.ToString() + QStringLiteral(" -> ");
                return Fail(place,
                            QStringLiteral("makes a cycle: %1%2").arg(cycle, items[k].subMenu.ToString()));
            }
            if (!Visit(sub->second))
                return false;
            // The count is added at each use of the sub-menu, though it is worked out only once,
            // since each use builds its own copy.
            entries += entries_[sub->second];
            // Menus that each hold the next one twice double the count at every level and would
            // overflow 64 bits after some 64 levels. Capped at 100001, it still fails the limit
            // check in Check().
            entries = std::min<std::uint64_t>(entries, CuiMenuManager::kMaxEntries + 1); // stays small
        }
        // The count has to be stored before the menu is Done, because from then on Visit() returns
        // early and callers rely on entries_. The path is popped only on success; a failure ends
        // the whole check.
        entries_[m] = entries;
        path_.pop_back();
        state_[m] = State::Done;
        return true;
    }

    const std::vector<CuiMenuDefinition>& menus_;
    QString& error_;
    std::map<ZarnGuid, size_t> index_;
    std::vector<State> state_;
    std::vector<std::uint64_t> entries_;
    std::vector<size_t> path_;
};

} // namespace

// Works in three stages: JSON syntax, the form of each menu, then the links between menus. All of
// it goes into a local vector, so `menus` keeps its old content on any failure.
bool ParseMenuFile(const QByteArray& json, std::vector<CuiMenuDefinition>& menus, QString& error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("is not JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    Reader reader(error);
    if (!document.isObject())
        return reader.Fail(QString(), QStringLiteral("holds no JSON object"));
    const QJsonObject root = document.object();
    // Nothing reads the value of "comment", so it may be of any JSON type.
    if (!reader.OnlyKeys(root, QString(), {"menus", "comment"}))
        return false;
    const QJsonValue list = root.value(QLatin1String("menus"));
    if (!list.isArray())
        return reader.Fail(QStringLiteral("menus"), QStringLiteral("wants an array of menus"));
    std::vector<CuiMenuDefinition> read(static_cast<size_t>(list.toArray().size()));
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!reader.Menu(array[i], At(QStringLiteral("menus"), i), read[static_cast<size_t>(i)]))
            return false;
    }
    // Runs only after the last menu is read, since a sub-menu may name a menu further down the
    // file.
    if (!Structure(read, error).Check())
        return false;
    menus = std::move(read);
    return true;
}

} // namespace ZarnSDK
