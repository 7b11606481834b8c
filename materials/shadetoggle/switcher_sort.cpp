// The display order's sorts: by slot number, or by record (name or material) through a comparator.

#include "materials/shadetoggle/mtl_switcher.h"
#include "platform/zarnutil/textcase.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Case-blind ordering of two texts, as the host's wide-string compare gives it.
int CompareNoCase(const MCHAR* a, const MCHAR* b) {
    for (;; ++a, ++b) {
        const MCHAR x = ZarnSDK::Util::FoldCase(*a);
        const MCHAR y = ZarnSDK::Util::FoldCase(*b);
        if (x != y || x == 0)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
}

// Present before missing; both present by `compare`; ties by slot number; descending turns it all.
template <class Present, class Compare>
int CompareRecords(const void* pa, const void* pb, Present present, Compare compare) {
    const auto* a = static_cast<const sortEl*>(pa);
    const auto* b = static_cast<const sortEl*>(pb);
    const bool hasA = present(*a);
    const bool hasB = present(*b);
    int r = 0;
    if (hasA && hasB)
        r = compare(*a, *b);
    else if (hasA != hasB)
        r = hasA ? -1 : 1;
    if (r == 0)
        r = a->number < b->number ? -1 : (a->number > b->number ? 1 : 0);
    return a->descending ? -r : r;
}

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
    std::qsort(records.data(), records.size(), sizeof(sortEl), compare);
    for (const sortEl& e : records)
        displayOrder_.AppendItem(e.number);
}
