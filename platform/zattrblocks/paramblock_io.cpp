// Saving and loading a parameter block with the scene, and its held targets as numbered references.

#include "platform/zattrblocks/paramblock.h"

#include <cstring>
#include <string>

namespace {

// Id of the chunk that holds one parameter; Load steps over chunks with other ids.
constexpr USHORT kParamChunk = 0x0100;

// Value tags in the stream: the index of the value's kind in PB2Value.
constexpr std::uint8_t kTagHeld = 7;
// Both tags follow the order of PB2Value's alternatives, as do the cases in Reader::Value, so
// reordering the alternatives changes what streams already written mean.
constexpr std::uint8_t kTagWatched = 8;

// Goes by the kind of the definition's default value, not by the slots, so empty slots count too
// and watched targets get no reference number.
bool HoldsTargets(const ParamDef& def) {
    return def.DefaultValue().index() == kTagHeld;
}

// Bytes in, bytes out, with the first failure kept.
class Writer {
public:
    explicit Writer(ISave* isave) : isave_(isave) {}
    template <class T>
    void Put(const T& v) {
        Raw(&v, sizeof(v));
    }
    void Raw(const void* p, size_t n) {
        // A short write counts as a failure. Once ok_ is false nothing more is written, so callers
        // can issue a run of Puts and check ok() once at the end.
        ULONG written = 0;
        if (ok_ && (isave_->Write(p, static_cast<ULONG>(n), &written) != IO_OK || written != n))
            ok_ = false;
    }
    void Value(const PB2Value& v) {
        Put(static_cast<std::uint8_t>(v.index()));
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, float> || std::is_same_v<T, int>) {
                    Put(x);
                } else if constexpr (std::is_same_v<T, Point3>) {
                    Put(x.x), Put(x.y), Put(x.z);
                } else if constexpr (std::is_same_v<T, Point4>) {
                    Put(x.x), Put(x.y), Put(x.z), Put(x.w);
                } else if constexpr (std::is_same_v<T, Point2>) {
                    Put(x.x), Put(x.y);
                } else if constexpr (std::is_same_v<T, Matrix3>) {
                    for (int r = 0; r < 4; ++r) {
                        const Point3 row = x.GetRow(r);
                        Put(row.x), Put(row.y), Put(row.z);
                    }
                } else if constexpr (std::is_same_v<T, WStr>) {
                    Put(static_cast<std::uint32_t>(x.str().size()));
                    Raw(x.str().data(), x.str().size() * sizeof(char16_t));
                }
                // Targets travel as references.
            },
            v);
    }
    bool ok() const { return ok_; }

private:
    ISave* isave_;
    bool ok_ = true;
};

// Reads back what Writer wrote, within the bytes of one chunk. Build it after OpenChunk, since
// left_ starts at the current chunk's length.
class Reader {
public:
    explicit Reader(ILoad* iload) : iload_(iload), left_(iload->CurChunkLength()) {}
    template <class T>
    bool Get(T& v) {
        return Raw(&v, sizeof(v));
    }
    bool Raw(void* p, size_t n) {
        ULONG read = 0;
        // The size test comes first, so a request past the chunk's end fails without touching the
        // stream. Zero bytes, as for an empty string, succeed without a read.
        if (n > left_ || (n > 0 && iload_->Read(p, static_cast<ULONG>(n), &read) != IO_OK))
            return false;
        left_ -= n;
        return true;
    }
    size_t Left() const { return left_; }
    // A value of the kind `like` holds; false for another kind or a break.
    bool Value(const PB2Value& like, PB2Value& out) {
        std::uint8_t tag = 0;
        if (!Get(tag) || tag != like.index())
            return false;
        switch (tag) {
        case 0: {
            float f;
            // The comma expression assigns out only after the read succeeded; the other kinds keep
            // to this too.
            return Get(f) && (out = f, true);
        }
        case 1: {
            int i;
            return Get(i) && (out = i, true);
        }
        case 2: {
            Point3 p;
            return Get(p.x) && Get(p.y) && Get(p.z) && (out = p, true);
        }
        case 3: {
            Point4 p;
            return Get(p.x) && Get(p.y) && Get(p.z) && Get(p.w) && (out = p, true);
        }
        case 4: {
            Point2 p;
            return Get(p.x) && Get(p.y) && (out = p, true);
        }
        case 5: {
            Matrix3 m;
            for (int r = 0; r < 4; ++r) {
                Point3 row;
                if (!Get(row.x) || !Get(row.y) || !Get(row.z))
                    return false;
                m.SetRow(r, row);
            }
            out = m;
            return true;
        }
        case 6: {
            std::uint32_t n = 0;
            // Dividing the remaining bytes avoids the overflow that multiplying n could cause, and
            // refuses a bad length before the string is allocated: with 10 bytes left, n may be at
            // most 5.
            if (!Get(n) || n > left_ / sizeof(char16_t))
                return false;
            std::u16string text(n, u'\0');
            if (!Raw(text.data(), n * sizeof(char16_t)))
                return false;
            out = WStr(text.c_str());
            return true;
        }
        case kTagHeld:
            // Only the tag was stored. The slot stays empty until SetReference puts the target in.
            out = RefHolder<ReferenceTarget>();
            return true;
        case kTagWatched:
            out = RefWatch<ReferenceTarget>();
            return true;
        default:
            return false;
        }
    }

private:
    ILoad* iload_;
    size_t left_;
};

} // namespace

// Numbers run through the slots of the target-holding parameters in params_ order. With two such
// parameters of 2 and 3 slots, number 3 passes the first, becomes 1 and names the second slot of
// the second. Resizing a table therefore shifts the numbers after it.
Track<PB2Value>* IParamBlock2::RefSlot(int i) {
    if (i < 0)
        return nullptr;
    for (Param& p : params_) {
        if (!HoldsTargets(*p.def))
            continue;
        if (i < static_cast<int>(p.slots.size()))
            return &p.slots[static_cast<size_t>(i)];
        i -= static_cast<int>(p.slots.size());
    }
    return nullptr;
}

// Uses the same filter as RefSlot, so the valid numbers are 0 to NumRefs() - 1.
int IParamBlock2::NumRefs() {
    int n = 0;
    for (const Param& p : params_) {
        if (HoldsTargets(*p.def))
            n += static_cast<int>(p.slots.size());
    }
    return n;
}

ReferenceTarget* IParamBlock2::GetReference(int i) {
    const Track<PB2Value>* slot = RefSlot(i);
    if (!slot)
        return nullptr;
    const PB2Value v = slot->Get(0);
    const auto* held = std::get_if<RefHolder<ReferenceTarget>>(&v);
    return held ? held->get() : nullptr;
}

void IParamBlock2::SetReference(int i, ReferenceTarget* target) {
    if (Track<PB2Value>* slot = RefSlot(i)) {
        slot->Set(0, RefHolder<ReferenceTarget>(target), false);
        Relisten();
    }
}

// Layout of a chunk: 16-bit id, 32-bit slot count, then for each slot a 32-bit key count and its
// values. An unkeyed float parameter with one slot takes 2 + 4 + 4 + 1 + 4 = 15 bytes. Load reads
// in this order, so change both together.
IOResult IParamBlock2::Save(ISave* isave) {
    for (const Param& p : params_) {
        if (p.def->flags & P_TRANSIENT)
            continue;
        isave->BeginChunk(kParamChunk);
        Writer w(isave);
        w.Put(static_cast<std::int16_t>(p.def->ID));
        w.Put(static_cast<std::uint32_t>(p.slots.size()));
        for (const auto& slot : p.slots) {
            w.Put(static_cast<std::uint32_t>(slot.NumKeys()));
            // A count of 0 tells Load that one value without a time follows.
            if (slot.NumKeys() == 0) {
                w.Value(slot.Get(0));
                continue;
            }
            for (int k = 0; k < slot.NumKeys(); ++k) {
                const TimeValue t = slot.KeyTime(k);
                w.Put(static_cast<std::int32_t>(t));
                w.Value(slot.Get(t));
            }
        }
        // The chunk is closed before the failure is reported, so BeginChunk and EndChunk stay
        // paired.
        isave->EndChunk();
        if (!w.ok())
            return IO_ERROR;
    }
    return IO_OK;
}

// Collects everything in loaded first, so a failure leaves params_ as it was. A parameter with no
// chunk keeps its slots, and if two chunks name the same one, the later wins.
IOResult IParamBlock2::Load(ILoad* iload) {
    // Read whole before anything changes.
    std::vector<std::pair<size_t, std::vector<Track<PB2Value>>>> loaded;
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == kParamChunk) {
            Reader r(iload);
            std::int16_t id = 0;
            std::uint32_t count = 0;
            if (!r.Get(id) || !r.Get(count))
                return IO_ERROR;
            const int index = desc_->IDtoIndex(id);
            // Every entry takes at least five bytes: its key count and a value's tag.
            if (index < 0 || count > r.Left() / 5)
                return IO_ERROR;
            const ParamDef& def = desc_->paramdefs[static_cast<size_t>(index)];
            if (!def.IsTable() && count != 1)
                return IO_ERROR;
            const PB2Value like = def.DefaultValue();
            std::vector<Track<PB2Value>> slots;
            // The count was checked against the bytes left, which bounds this allocation: with 50
            // bytes left, more than 10 entries have already been refused.
            slots.reserve(count);
            for (std::uint32_t e = 0; e < count; ++e) {
                std::uint32_t keys = 0;
                if (!r.Get(keys) || keys > r.Left() / 5)
                    return IO_ERROR;
                Track<PB2Value> track(def.DefaultValue());
                PB2Value v;
                if (keys == 0) {
                    if (!r.Value(like, v))
                        return IO_ERROR;
                    track.Set(0, std::move(v), false);
                }
                for (std::uint32_t k = 0; k < keys; ++k) {
                    std::int32_t t = 0;
                    if (!r.Get(t) || !r.Value(like, v))
                        return IO_ERROR;
                    track.Set(t, std::move(v), true);
                }
                slots.push_back(std::move(track));
            }
            loaded.emplace_back(static_cast<size_t>(index), std::move(slots));
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    // Only IO_END means the chunks ran out; another result that stopped the loop is an error.
    if (res != IO_END)
        return IO_ERROR;
    // The index came from the descriptor, so params_ must keep the order of paramdefs.
    for (auto& [index, slots] : loaded)
        params_[index].slots = std::move(slots);
    Relisten();
    return IO_OK;
}
