#pragma once
// Hash tables of script values, and the engine's table of globals.
//
// Keys compare by their kind's key rule (names without regard to case, text exactly, numbers by value,
// other values by identity). The table keeps the order in which keys were first put.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class ZARNSCRPT_EXPORT HashTable : public Collectable {
public:
    HashTable() = default;
    ~HashTable() override;

    // The value under `key`, or null.
    virtual Value* get(Value* key);
    // The same, as the table holds it now (the globals table first publishes the host's objects).
    Value* lookup(Value* key);
    // Stores `value` under `key`; returns it.
    virtual Value* put(Value* key, Value* value);
    // True when the key was there.
    virtual bool remove(Value* key);
    virtual void map_keys_and_vals(void (*fn)(Value* key, Value* value, void* arg), void* arg);
    virtual int count();
    void gc_trace() override;

protected:
    struct KeyHash {
        std::size_t operator()(Value* v) const { return v->hash_key(); }
    };
    struct KeyEqual {
        bool operator()(Value* a, Value* b) const { return a == b || a->same_key(b); }
    };
    std::unordered_map<Value*, std::size_t, KeyHash, KeyEqual> index_;
    std::vector<std::pair<Value*, Value*>> entries_; // removed entries have a null key
    std::size_t removed_ = 0;

private:
    void Compact();
};

// The globals: script functions (primitives and generics), class objects, the variables scripts and
// Python make, and the host's objects (each published interface under its name, the node sets).
ZARNSCRPT_EXPORT extern HashTable* globals;
// The same table, made on first use: for the engine's own statics, which may run before `globals` is set.
HashTable* globals_table();

// Dictionaries: `d = Dictionary()`, `d[#key] = 5`, `d[#key]`, d.count, d.keys.
class ZARNSCRPT_EXPORT Dictionary : public Value {
public:
    Dictionary();
    HashTable* table() { return table_; }
    Value* get_vf(Value** arg_list, int count) override;
    Value* put_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    void sprin1(CharStream* s) override;
    void gc_trace() override;
    Value* make_heap_permanent() override;

private:
    HashTable* table_;
};
