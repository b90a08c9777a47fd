// A binary min-heap of node indices keyed by an array the caller owns,
// with each node's place kept so that a key that falls moves its node up:
// the queue of the Dijkstra-like searches of the bottleneck and capacity
// solvers.  It never allocates; heap and slot are the caller's scratch.
#ifndef QUORVEL_INDEX_HEAP_H
#define QUORVEL_INDEX_HEAP_H

// slot[x]: x's place in the heap, or one of these.
const int HEAP_UNREACHED = -1, HEAP_SCANNED = -2;

struct index_heap {
    const double *key;
    int *heap, *slot;
    int size;
};

inline void heap_place(index_heap &h, int x, int position) {
    h.heap[position] = x;
    h.slot[x] = position;
}

// Moves x, whose key just fell (or which was just appended), up to its place.
inline void heap_sift_up(index_heap &h, int position) {
    const int x = h.heap[position];
    while (position > 0 && h.key[x] < h.key[h.heap[(position - 1) / 2]]) {
        heap_place(h, h.heap[(position - 1) / 2], position);
        position = (position - 1) / 2;
    }
    heap_place(h, x, position);
}

// Queues x, or moves it up after its key fell; true when x is new.
inline bool heap_update(index_heap &h, int x) {
    const bool fresh = h.slot[x] == HEAP_UNREACHED;
    if (fresh)
        heap_place(h, x, h.size++);
    heap_sift_up(h, h.slot[x]);
    return fresh;
}

// Takes the node of least key out of a heap that is not empty, marked
// HEAP_SCANNED.
inline int heap_pop(index_heap &h) {
    const int top = h.heap[0];
    h.slot[top] = HEAP_SCANNED;
    const int last = h.heap[--h.size];
    if (h.size == 0)
        return top;
    int position = 0;
    for (;;) {
        int child = 2 * position + 1;
        if (child >= h.size)
            break;
        if (child + 1 < h.size && h.key[h.heap[child + 1]] < h.key[h.heap[child]])
            child++;
        if (!(h.key[h.heap[child]] < h.key[last]))
            break;
        heap_place(h, h.heap[child], position);
        position = child;
    }
    heap_place(h, last, position);
    return top;
}

#endif
