// A bump allocator for short-lived parser nodes, on top of the C heap.
//
// Memory is handed out from large chunks and released all at once when the
// arena is dropped. Nothing here is checked by the borrow rules: the arena
// hands out raw pointers, and borrowed views carry lifetimes so that no view
// outlives the arena that produced it.

import { NoCopy } from "std/ops";

extern "C" {
    func malloc(size: uint64) *void;
    func free(block: *void);
    func memset(dst: *void, value: int, size: uint64) *void;
    func memcpy(dst: *void, src: *void, size: uint64) *void;
}

const CHUNK_SIZE: uint64 = 65536;

// One block of memory; chunks form a singly linked list, newest first.
struct Chunk {
    next: *Chunk = null;
    data: *byte = null;
    used: uint64 = 0;
    size: uint64 = 0;
}

export struct Arena {
    current: *Chunk = null;
    total: uint64 = 0;

    // The arena owns its chunks: a copy would release them a second time.
    impl NoCopy {}

    // Returns `size` zeroed bytes aligned to `align`, never null.
    mut unsafe func alloc(size: uint64, align: uint64 = 8) *byte {
        if this.current == null || !fits(this.current, size, align) {
            this.grow(size + align);
        }
        let chunk = this.current;
        let start = (chunk.used + align - 1) & ~(align - 1);
        chunk.used = start + size;
        this.total += size;
        let ptr = chunk.data + start;
        memset(ptr as *void, 0, size);
        return ptr;
    }

    mut func grow(at_least: uint64) {
        let size = at_least > CHUNK_SIZE ? at_least : CHUNK_SIZE;
        unsafe {
            let chunk = malloc(sizeof Chunk as uint64) as *Chunk;
            chunk.data = malloc(size) as *byte;
            chunk.used = 0;
            chunk.size = size;
            chunk.next = this.current;
            this.current = chunk;
        }
    }

    // Releases every chunk; pointers handed out before become dangling.
    func delete() {
        var chunk = this.current;
        while chunk != null {
            unsafe {
                let next = chunk.next;
                free(chunk.data as *void);
                free(chunk as *void);
                chunk = next;
            }
        }
    }
}

unsafe func fits(chunk: *Chunk, size: uint64, align: uint64) bool {
    let start = (chunk.used + align - 1) & ~(align - 1);
    return start + size <= chunk.size;
}

// A view of `len` bytes that lives no longer than the arena it came from.
struct Bytes<'a> {
    arena: &'a Arena;
    data: *byte;
    len: uint64;

    func first() ?*byte {
        return this.len > 0 ? this.data : null;
    }
}

// Copies `text` into the arena and returns a view of the copy.
func intern<'a>(arena: &('a, mut) Arena, text: &[byte]) Bytes<'a> {
    unsafe {
        let dst = arena.alloc(text.len() as uint64, 1);
        memcpy(dst as *void, &text[0] as *void, text.len() as uint64);
        return Bytes<'a>{arena: arena, data: dst, len: text.len() as uint64};
    }
}

// Moves the node into arena storage: the caller gives up `node`.
func adopt<T>(arena: &mut Arena, node: &move T) *T {
    unsafe {
        let slot = arena.alloc(sizeof T as uint64) as *T;
        *slot = move *node;
        return slot;
    }
}

func scratch(greeting: &[byte]) {
    let arena = new Arena{};
    let hello = intern(&mut *arena, greeting);
    var counters: [4]int = [4]int{0, 0, 0, 0};
    unsafe {
        let cursor: *int = &counters[0] as *int;
        *cursor = 1;
        delete arena;
    }
}
