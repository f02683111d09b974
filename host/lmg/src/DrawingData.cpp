#include "lm2d/DrawingData.h"

#include "du/CommonAllocator.h"
#include "du/Hash.h"

#include <cstring>
#include <utility>

namespace lm2d {

const char* KindName(PrimitiveKind kind) {
    switch (kind) {
        case PrimitiveKind::Polyline: return "polyline";
        case PrimitiveKind::DisjointPolyline: return "disjoint_polyline";
        case PrimitiveKind::Polygon: return "polygon";
        case PrimitiveKind::Circle: return "circle";
        case PrimitiveKind::CircularArc: return "circular_arc";
        case PrimitiveKind::EllipticalArc: return "elliptical_arc";
        case PrimitiveKind::Label: return "label";
        case PrimitiveKind::FontLabel: return "font_label";
        case PrimitiveKind::Bitmap: return "bitmap";
        case PrimitiveKind::DerivedArcs: return "derived_arcs";
        case PrimitiveKind::Region: return "region";
    }
    return "unknown";
}

namespace {

size_t HashOf(const DrawState& s) {
    // FNV-1a's step taken a word at a time (the state is hashed once per
    // snapshot: bytewise costs eight times the multiplies), the rest bytewise.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
    uint64_t h = du::kFnv64Basis;
    size_t i = 0;
    for (; i + 8 <= sizeof s; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * du::kFnv64Prime;
        h ^= h >> 29;
    }
    h = du::Fnv1a64(bytes + i, sizeof s - i, h);
    // The words vary mostly in their high bits (floats like 0.5 and 1.0): mix
    // everything into the low bits the table uses.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

void InsertSlot(std::vector<uint32_t>& slots, size_t hash, uint32_t index) {
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = index + 1;
}

}  // namespace

DrawingData::DrawingData() = default;
DrawingData::~DrawingData() = default;

void* DrawingData::operator new(size_t size) { return du::CommonAllocatorImpl::Allocate(size, 0); }
void DrawingData::operator delete(void* block, size_t size) { du::CommonAllocatorImpl::Deallocate(block, size); }

DrawingSheetData* DrawingData::GetDrawingSheet(unsigned index, bool create) {
    if (index >= Sheets.size()) {
        if (!create || index >= kMaxSheets) return nullptr;
        SetDrawingSheetSize(index + 1);
    }
    // Loaders fill one sheet after the other: when another sheet is asked
    // for, the previous one gives back what it reserved for more points.
    if (index != ActiveSheet) {
        if (ActiveSheet < Sheets.size()) Sheets[ActiveSheet]->ReleaseSpareMemory();
        ActiveSheet = index;
    }
    return Sheets[index].get();
}

void DrawingData::SetDrawingSheetSize(unsigned n) {
    if (n > kMaxSheets) n = kMaxSheets;
    size_t old = Sheets.size();
    Sheets.resize(n);
    for (size_t i = old; i < n; ++i) Sheets[i] = std::make_unique<DrawingSheetData>(this, static_cast<unsigned>(i));
}

void DrawingData::Remember(uint32_t state) {
    for (size_t i = sizeof RecentStates / sizeof RecentStates[0] - 1; i > 0; --i) RecentStates[i] = RecentStates[i - 1];
    RecentStates[0] = state;
}

uint32_t DrawingData::SnapshotState() {
    const DrawState& s = *this;
    // Most primitives share the state of the one before, and drawings often
    // switch between a few states (lines and fills, say): the states used
    // last are tried first, the others found by hash.
    if (!States.empty()) {
        for (uint32_t& recent : RecentStates) {
            if (States[recent] == s) {
                std::swap(recent, RecentStates[0]);
                return LastState = RecentStates[0];
            }
        }
    }
    size_t hash = HashOf(s);
    if (!StateSlots.empty()) {
        size_t mask = StateSlots.size() - 1;
        for (size_t i = hash & mask; StateSlots[i]; i = (i + 1) & mask) {
            if (States[StateSlots[i] - 1] == s) {
                LastState = StateSlots[i] - 1;
                Remember(LastState);
                return LastState;
            }
        }
    }
    States.push_back(s);
    LastState = static_cast<uint32_t>(States.size() - 1);
    Remember(LastState);
    if (2 * States.size() > StateSlots.size()) {
        StateSlots.assign(StateSlots.empty() ? 64 : 2 * StateSlots.size(), 0);
        for (size_t k = 0; k < States.size(); ++k) InsertSlot(StateSlots, HashOf(States[k]), static_cast<uint32_t>(k));
    } else {
        InsertSlot(StateSlots, hash, LastState);
    }
    return LastState;
}

}  // namespace lm2d
