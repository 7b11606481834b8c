/*
 * Implements the ordered hash table behind script dictionaries and the engine's globals. An index
 * maps each key to a position in a vector of entries, and the vector keeps the order in which keys
 * were first put. Removal blanks a slot instead of shifting the others, and the vector is
 * compacted once enough slots are blank. The globals use a subclass that syncs the host's objects
 * before reads, while a Dictionary is a script value that owns a plain table and passes its reads
 * and writes to it.
 */
#include "platform/ZARNScrpt/hashtable.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/print_guard.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"

namespace {

// The globals publish the host's objects before they answer.
class GlobalsTable : public HashTable {
public:
    // Syncs first, then searches. Code that must see the table without that step calls lookup(),
    // which is not virtual and goes straight to the index.
    Value* get(Value* key) override {
        sync_host_globals(this);
        return HashTable::get(key);
    }
    void map_keys_and_vals(void (*fn)(Value*, Value*, void*), void* arg) override {
        sync_host_globals(this);
        HashTable::map_keys_and_vals(fn, arg);
    }
    int count() override {
        sync_host_globals(this);
        return HashTable::count();
    }
};

} // namespace

// The table is built on the first call, so static objects in other source files can register
// themselves whatever order the files are initialised in.
HashTable* globals_table() {
    static HashTable* table = [] {
        auto* t = new GlobalsTable;
        t->make_collectable_permanent();
        return t;
    }();
    return table;
}

HashTable* globals = globals_table();

HashTable::~HashTable() = default;

Value* HashTable::get(Value* key) {
    return lookup(key);
}

Value* HashTable::lookup(Value* key) {
    if (!key)
        return nullptr;
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : entries_[it->second].second;
}

Value* HashTable::put(Value* key, Value* value) {
    if (!key)
        return value;
    // The position offered is the end of the vector, which is where a new key's entry is appended.
    // A key already present keeps its position and its first key object, and only the value
    // changes.
    const auto [it, added] = index_.try_emplace(key, entries_.size());
    if (added)
        entries_.emplace_back(key, value);
    else
        entries_[it->second].second = value;
    return value;
}

bool HashTable::remove(Value* key) {
    if (!key)
        return false;
    const auto it = index_.find(key);
    if (it == index_.end())
        return false;
    // Erasing the slot would shift every later entry and make the positions in the index wrong, so
    // it is blanked instead. A key put again later goes to the end of the order.
    entries_[it->second] = {nullptr, nullptr};
    index_.erase(it);
    // Both limits must be passed: with 40 slots, the 17th to 20th removals leave the blanks in
    // place and the 21st compacts. Small tables are thus not rebuilt for a few removals.
    if (++removed_ > 16 && removed_ > entries_.size() / 2)
        Compact();
    return true;
}

// Drops the blank slots, keeps the order of the rest, and rewrites each position in the index. The
// index holds just the live keys, so the assignments update existing items and add none.
void HashTable::Compact() {
    std::vector<std::pair<Value*, Value*>> kept;
    kept.reserve(index_.size());
    for (const auto& e : entries_)
        if (e.first)
            kept.push_back(e);
    entries_ = std::move(kept);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_[entries_[i].first] = i;
    removed_ = 0;
}

void HashTable::map_keys_and_vals(void (*fn)(Value*, Value*, void*), void* arg) {
    // Over a copy: a callback may change the table.
    const auto entries = entries_;
    // A null key marks a removed slot. As the walk runs over the copy, an entry that the callback
    // removes or changes is still passed later with its old value.
    for (const auto& [key, value] : entries)
        if (key)
            fn(key, value, arg);
}

int HashTable::count() {
    // Counts the index, since the vector may still contain blank slots.
    return static_cast<int>(index_.size());
}

void HashTable::gc_trace() {
    Collectable::gc_trace();
    for (const auto& [key, value] : entries_) {
        gc_mark(key);
        gc_mark(value);
    }
}

// --- Dictionary ---

Dictionary::Dictionary() : Value(&Dictionary_class), table_(new HashTable) {}

Value* Dictionary::get_vf(Value** arg_list, int count) {
    // The dictionary itself is not in `count`, but the error counts it: `get` wants 2, the
    // dictionary and the key.
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    Value* v = table_->get(arg_list[0]);
    // A missing key and a key stored with undefined look the same here; HasDictValue tells them
    // apart.
    return v ? v : &undefined;
}

Value* Dictionary::put_vf(Value** arg_list, int count) {
    if (count != 2)
        throw ArgCountError(u"put", 3, count + 1);
    return table_->put(arg_list[0], arg_list[1]);
}

// Answers `count` and `keys` itself, the keys in the order they were first put, and leaves other
// names to Value.
Value* Dictionary::get_property(Value** arg_list, int count) {
    if (same_name(arg_list[0], n_count))
        return Integer::intern(table_->count());
    if (same_name(arg_list[0], Name::intern(u"keys"))) {
        auto* keys = new Array(table_->count());
        table_->map_keys_and_vals([](Value* k, Value*, void* a) { static_cast<Array*>(a)->append(k); }, keys);
        return keys;
    }
    return Value::get_property(arg_list, count);
}

void Dictionary::sprin1(CharStream* s) {
    // A dictionary can hold itself, directly or through other values. The guard ends that
    // recursion with the short form.
    const PrintGuard guard(this);
    if (!guard.Entered()) {
        s->puts(u"(Dictionary ...)");
        return;
    }
    s->puts(u"(Dictionary");
    table_->map_keys_and_vals(
        [](Value* k, Value* v, void* a) {
            auto* out = static_cast<CharStream*>(a);
            out->puts(u" ");
            k->sprin1(out);
            out->puts(u":");
            v->sprin1(out);
        },
        s);
    s->puts(u")");
}

void Dictionary::gc_trace() {
    Value::gc_trace();
    // The table is a collectable of its own, so it must be marked along with the dictionary that
    // owns it.
    gc_mark(table_);
}

Value* Dictionary::make_heap_permanent() {
    Value::make_heap_permanent();
    // The table has a separate lifetime, so it must become permanent together with its owner.
    table_->make_collectable_permanent();
    return this;
}

namespace {

// Dictionary(): a new, empty dictionary.
Value* MakeDictionary(Value**, int count) {
    // Counts are reported one higher than the arguments given, as in get and put: `Dictionary 5`
    // reports 1 wanted and 2 given.
    if (count != 0)
        throw ArgCountError(u"Dictionary", 1, count + 1);
    return new Dictionary;
}

} // namespace

ValueMetaClass Dictionary_class(u"Dictionary", nullptr, MakeDictionary);
