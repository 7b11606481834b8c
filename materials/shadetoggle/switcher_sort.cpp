// The display order's sorts: by slot number, or by record (name or material) through a comparator.

#include "materials/shadetoggle/mtl_switcher.h"
#include "platform/zarnutil/textcase.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Case-blind ordering of two texts, as the host's wide-string compare gives it.
int CompareNoCase(const MCHAR* a, const MCHAR* b) {
    for (;; ++a, ++b) {
        // Equal units fold alike: only units that differ need folding.
        if (*a == *b) {
            if (*a == 0)
                return 0;
            continue;
        }
        const MCHAR x = ZarnSDK::Util::FoldCase(*a);
        const MCHAR y = ZarnSDK::Util::FoldCase(*b);
        if (x != y || x == 0)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
}

// Present before missing; both present by `compare`; ties by slot number; descending turns it all.
int Order(bool hasA, bool hasB, int byText, int numberA, int numberB, bool descending) {
    int r = 0;
    if (hasA && hasB)
        r = byText;
    else if (hasA != hasB)
        r = hasA ? -1 : 1;
    if (r == 0)
        r = numberA < numberB ? -1 : (numberA > numberB ? 1 : 0);
    return descending ? -r : r;
}

template <class Present, class Compare>
int CompareRecords(const void* pa, const void* pb, Present present, Compare compare) {
    const auto* a = static_cast<const sortEl*>(pa);
    const auto* b = static_cast<const sortEl*>(pb);
    const bool hasA = present(*a);
    const bool hasB = present(*b);
    return Order(hasA, hasB, hasA && hasB ? compare(*a, *b) : 0, a->number, b->number, a->descending != 0);
}

// The slots' sort texts folded once, in one buffer: comparing folded texts unit by unit orders them as the
// case-blind compare does, without folding again in every comparison.
class FoldedKeys {
public:
    explicit FoldedKeys(size_t slots) {
        spans_.reserve(slots);
        units_.reserve(slots * 16);
    }
    void Add(const MCHAR* text, size_t n) {
        const size_t from = units_.size();
        for (size_t i = 0; i < n && text[i]; ++i)
            units_.push_back(ZarnSDK::Util::FoldCase(text[i]));
        spans_.push_back({from, units_.size() - from});
    }
    std::u16string_view operator[](size_t i) const {
        return {units_.data() + spans_[i].first, spans_[i].second};
    }

private:
    std::vector<MCHAR> units_;
    std::vector<std::pair<size_t, size_t>> spans_;
};

// What the sort compares of one slot, side by side so that a comparison reads one record per slot.
struct SortKey {
    std::u16string_view text;
    int slot;
    bool present;
};

} // namespace

int CompareSlotNames(const void* a, const void* b) {
    return CompareRecords(
        a, b, [](const sortEl& e) { return e.name[0] != 0; },
        [](const sortEl& x, const sortEl& y) { return CompareNoCase(x.name, y.name); });
}

int CompareSlotMaterials(const void* a, const void* b) {
    return CompareRecords(
        a, b, [](const sortEl& e) { return e.material != nullptr; },
        [](const sortEl& x, const sortEl& y) {
            return CompareNoCase(x.material->GetFullName(true).data(), y.material->GetFullName(true).data());
        });
}

void MtlSwitcher::SortDisplayOrder(SortKind kind, bool descending, SortComparator compare) {
    const int count = SlotCount();
    if (count < 2)
        return;
    displayOrder_.ZeroCount();
    if (kind == SortKind::Number || !compare) {
        for (int n = 1; n <= count; ++n)
            displayOrder_.AppendItem(descending ? count + 1 - n : n);
        return;
    }
    // Our own comparators order by a case-blind text with empty (or missing) ones last and ties by number:
    // sorted by texts folded once, which gives the order they give.
    if (compare == CompareSlotNames || compare == CompareSlotMaterials) {
        const bool byName = compare == CompareSlotNames;
        FoldedKeys keys(static_cast<size_t>(count));
        std::vector<char> present(static_cast<size_t>(count));
        for (int slot = 0; slot < count; ++slot) {
            Mtl* m = byName ? nullptr : SlotMaterial(slot);
            const WStr text = byName ? SlotName(slot) : (m ? m->GetFullName(true) : WStr());
            // A name counts as far as the record's 255 units would hold it.
            keys.Add(text.data(), byName ? 255 : text.str().size());
            present[static_cast<size_t>(slot)] =
                byName ? !keys[static_cast<size_t>(slot)].empty() : m != nullptr;
        }
        // The buffer is complete: the keys' views stay valid from here on.
        std::vector<SortKey> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = {keys[static_cast<size_t>(i)], i,
                                             present[static_cast<size_t>(i)] != 0};
        std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
            const int byText = a.present && b.present ? a.text.compare(b.text) : 0;
            return Order(a.present, b.present, byText, a.slot, b.slot, descending) < 0;
        });
        displayOrder_.Resize(count);
        for (const SortKey& k : order)
            displayOrder_.AppendItem(k.slot + 1);
        return;
    }
    std::vector<sortEl> records(static_cast<size_t>(count));
    for (int slot = 0; slot < count; ++slot) {
        sortEl& e = records[static_cast<size_t>(slot)];
        e.material = SlotMaterial(slot);
        e.number = slot + 1;
        e.descending = descending ? 1 : 0;
        const WStr name = SlotName(slot);
        const size_t n = std::min<size_t>(name.str().size(), 255);
        std::copy_n(name.data(), n, e.name);
        e.name[n] = 0;
    }
    // Any other comparator gets the C library's sort, which copes with one that is not consistent.
    std::qsort(records.data(), records.size(), sizeof(sortEl), compare);
    for (const sortEl& e : records)
        displayOrder_.AppendItem(e.number);
}
