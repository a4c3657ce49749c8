// Drawing lists (gdi.h): recording the drawing operations on a canvas,
// dropping those that a later opaque operation covers, and rasterising the
// rest in their order.
#include "gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// Characters a list keeps, for its live and dropped text operations, per
// operation of its limit.
constexpr size_t TextPerOperation = 64;
// Dropped operations are taken out of the list once they outnumber the live
// ones and are this many at least.
constexpr size_t DroppedSlack = 32;

void DrawOperation(Surface& s, const DrawingOp& op, const char* text) {
    switch (op.kind) {
    case DrawingOp::Kind::Fill:
        FillSurface(s, op.clip, op.rect, op.fill);
        break;
    case DrawingOp::Kind::Rectangle:
        if (op.filled) {
            const PixelRect& r = op.rect;
            const int w = op.penWidth;
            FillSurface(s, op.clip, {r.left + w, r.top + w, r.right - w, r.bottom - w}, op.fill);
        }
        if (op.penWidth > 0) FrameSurface(s, op.clip, op.rect, op.line, op.penWidth);
        break;
    case DrawingOp::Kind::Text:
        if (op.filled) FillSurface(s, op.clip, op.rect, op.fill);
        DrawTextAt(s, op.clip, op.x, op.y, op.font, text, static_cast<int>(op.textCount), op.line);
        break;
    }
}

// BoundsBlock coordinates, compared and combined all at once.
using Lanes = int16_t __attribute__((vector_size(2 * BoundsBlock)));

Lanes LoadLanes(const int16_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes Splat(int v) {
    return Lanes{} + static_cast<int16_t>(v);
}

bool Meets(const PixelRect& a, const PixelRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Marks every live operation whose bounds lie within `cover` as dropped, a
// block at a time, passing by the blocks whose box the cover does not meet.
// `cover` lies within the surface, so its left is never below 0 and a
// dropped operation (left DroppedOp) is never inside it again.
void DropCovered(DrawingList& list, const PixelRect& cover) {
    const Lanes coverLeft = Splat(cover.left), coverTop = Splat(cover.top);
    const Lanes coverRight = Splat(cover.right), coverBottom = Splat(cover.bottom);
    const Lanes dropped = Splat(DroppedOp);
    Lanes count = Splat(0);
    BoundsLanes* const end = list.bounds.data() + list.bounds.size();
    for (BoundsLanes* b = list.bounds.data(); b != end; ++b) {
        if (!Meets(b->box, cover)) continue;
        const Lanes left = LoadLanes(b->left);
        const Lanes inside = (left >= coverLeft) & (LoadLanes(b->top) >= coverTop) &
                             (LoadLanes(b->right) <= coverRight) &
                             (LoadLanes(b->bottom) <= coverBottom);
        const Lanes marked = (left & ~inside) | (dropped & inside);
        std::memcpy(b->left, &marked, sizeof marked);
        count -= inside; // a lane inside is -1
    }
    // Most covers drop nothing: the lanes are added up only when one did.
    uint64_t any[sizeof count / sizeof(uint64_t)];
    std::memcpy(any, &count, sizeof count);
    if ((any[0] | any[1]) == 0) return;
    size_t total = 0;
    for (size_t i = 0; i < BoundsBlock; ++i) total += static_cast<size_t>(count[i]);
    list.dropped += total;
}

// Puts an operation's bounds in its lane, the first of a block making the
// block's box, every other growing it.
void SetBounds(BoundsLanes& block, size_t lane, int left, int top, int right, int bottom) {
    block.left[lane] = static_cast<int16_t>(left);
    block.top[lane] = static_cast<int16_t>(top);
    block.right[lane] = static_cast<int16_t>(right);
    block.bottom[lane] = static_cast<int16_t>(bottom);
    const PixelRect r{left, top, right, bottom};
    block.box = lane == 0 ? r : Union(block.box, r);
}

// A block with no operation in it.
BoundsLanes EmptyBlock() {
    BoundsLanes b{};
    std::fill(std::begin(b.left), std::end(b.left), DroppedOp);
    return b;
}

// Appends `op` with its clip and bounds; returns it in the list.
DrawingOp& Append(DrawingList& list, const DrawingOp& op, const PixelRect& clip,
                  const PixelRect& bounds) {
    const size_t at = list.ops.size();
    DrawingOp& added = list.ops.emplace_back(op);
    added.clip = clip;
    if (at % BoundsBlock == 0) list.bounds.push_back(EmptyBlock());
    SetBounds(list.bounds.back(), at % BoundsBlock, bounds.left, bounds.top, bounds.right,
              bounds.bottom);
    return added;
}

// Takes the dropped operations and their characters out of the list, in
// place: live ones move down, their characters forward, and the blocks'
// boxes are made anew from them.
void Compact(DrawingList& list) {
    size_t kept = 0, textKept = 0;
    for (size_t i = 0; i < list.ops.size(); ++i) {
        const BoundsLanes& from = list.bounds[i / BoundsBlock];
        const size_t lane = i % BoundsBlock;
        if (from.left[lane] == DroppedOp) continue;
        DrawingOp& op = list.ops[kept];
        if (kept != i) op = list.ops[i];
        if (op.kind == DrawingOp::Kind::Text) {
            std::memmove(list.text.data() + textKept, list.text.data() + op.textStart,
                         op.textCount);
            op.textStart = textKept;
            textKept += op.textCount;
        }
        SetBounds(list.bounds[kept / BoundsBlock], kept % BoundsBlock, from.left[lane],
                  from.top[lane], from.right[lane], from.bottom[lane]);
        ++kept;
    }
    list.ops.resize(kept);
    list.text.resize(textKept);
    list.bounds.resize((kept + BoundsBlock - 1) / BoundsBlock);
    if (kept % BoundsBlock != 0) {
        BoundsLanes& tail = list.bounds.back();
        std::fill(std::begin(tail.left) + kept % BoundsBlock, std::end(tail.left), DroppedOp);
    }
    list.dropped = 0;
}

size_t LiveOperations(const DrawingList& list) {
    return list.ops.size() - list.dropped;
}

} // namespace

void RecordDrawing(Canvas& canvas, const DrawingOp& op, const PixelRect& bounds,
                   const PixelRect& cover, const char* text) {
    Surface& pixels = canvas.pixels;
    const PixelRect clip = Intersect(op.clip, PixelRect{0, 0, pixels.width, pixels.height});
    const size_t limit = TheGdiTables().drawingListLimit;
    if (limit == 0) {
        DrawingOp clipped = op;
        clipped.clip = clip;
        DrawOperation(Rasterised(canvas), clipped, text);
        return;
    }
    const PixelRect touched = Intersect(bounds, clip);
    if (IsEmpty(touched)) return;
    DrawingList& list = canvas.list;
    const PixelRect covered = Intersect(cover, clip);
    if (!IsEmpty(covered)) DropCovered(list, covered);
    DrawingOp& added = Append(list, op, clip, touched);
    if (op.kind == DrawingOp::Kind::Text) {
        added.textStart = list.text.size();
        list.text.append(text, op.textCount);
    }
    const size_t live = LiveOperations(list);
    if (live > limit || list.text.size() > limit * TextPerOperation) {
        if (list.dropped > 0) Compact(list);
        if (LiveOperations(list) > limit || list.text.size() > limit * TextPerOperation)
            Rasterised(canvas);
    } else if (list.dropped > live && list.dropped >= DroppedSlack) {
        Compact(list);
    }
}

Surface& Rasterised(Canvas& canvas) {
    DrawingList& list = canvas.list;
    if (list.ops.empty()) return canvas.pixels;
    for (size_t i = 0; i < list.ops.size(); ++i)
        if (list.bounds[i / BoundsBlock].left[i % BoundsBlock] != DroppedOp)
            DrawOperation(canvas.pixels, list.ops[i], list.text.data() + list.ops[i].textStart);
    list.ops.clear();
    list.bounds.clear();
    list.text.clear();
    list.dropped = 0;
    return canvas.pixels;
}

void FillCanvas(Canvas& canvas, const PixelRect& clip, const PixelRect& r, uint32_t rgb) {
    DrawingOp op;
    op.kind = DrawingOp::Kind::Fill;
    op.clip = clip;
    op.rect = r;
    op.fill = rgb;
    RecordDrawing(canvas, op, r, r, nullptr);
}

size_t RecordedOperations(const Canvas& canvas) {
    return LiveOperations(canvas.list);
}

} // namespace platform
