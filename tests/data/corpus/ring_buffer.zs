// Bounded FIFO queues for the event log.
//
// `RingBuffer<T>` keeps `count` elements starting at `head`, wrapping around
// the end of its storage. Pushing into a full buffer overwrites the oldest
// element: the log always keeps the newest entries and never allocates after
// construction.

import { Copy, Eq } from "std/ops";
import { println } from "std/io";

export struct RingBuffer<T> {
    items: Array<T>;
    head: int = 0;
    count: int = 0;
    capacity: int = 0;

    // An empty buffer that holds at most `capacity` elements.
    func new(capacity: int) {
        assert(capacity > 0, "ring buffer capacity must be positive");
        this.capacity = capacity;
        this.items = [];
        this.items.reserve(capacity);
    }

    func len() int {
        return this.count;
    }

    func is_empty() bool {
        return this.count == 0;
    }

    func is_full() bool {
        return this.count == this.capacity;
    }

    // Storage index of the `offset`-th element after the head.
    func slot(offset: int) int {
        return (this.head + offset) % this.capacity;
    }

    // Appends `value`; when the buffer is full the oldest element is dropped
    // and returned so that the caller can release what it owns.
    mut func push(value: T) ?T {
        if this.items.len() < this.capacity {
            this.items.push(move value);
            this.count += 1;
            return null;
        }
        let tail = this.slot(this.count);
        if this.is_full() {
            // Elements are copied out of their slots: nothing moves out
            // through the storage's index, and the slot is overwritten next.
            let dropped = this.items[tail];
            this.items[tail] = move value;
            this.head = this.slot(1);
            return dropped;
        }
        this.items[tail] = move value;
        this.count++;
        return null;
    }

    // Removes and returns the oldest element, or null when empty.
    mut func pop() ?T {
        if this.count == 0 {
            return null;
        }
        let value = this.items[this.head];
        this.head = this.slot(1);
        this.count--;
        return value;
    }

    // The element `offset` places after the oldest one.
    func peek(offset: int = 0) ?&T {
        return offset < this.count ? &this.items[this.slot(offset)] : null;
    }

    // Calls `visit` on every element from the oldest to the newest.
    func each(visit: func (item: &T, index: int)) {
        for i in 0..this.count {
            visit(&this.items[this.slot(i)], i);
        }
    }

    impl Copy {
        mut func copy(other: &This) {
            this.items = other.items;
            this.head = other.head;
            this.count = other.count;
            this.capacity = other.capacity;
        }
    }
}

// Whether any element equals `needle`.
export func contains<T: Eq>(buffer: &RingBuffer<T>, needle: &T) bool {
    var found = false;
    buffer.each((item: &T, index: int) => {
        if *item == *needle {
            found = true;
        }
    });
    return found;
}

// Prints the buffer, oldest first, one element per line.
export func dump<T>(label: string, buffer: &RingBuffer<T>) {
    println("{} ({} of {}):", label, buffer.len(), buffer.capacity);
    buffer.each((item: &T, index: int) => println("  [{}] {}", index, *item));
}

func demo() {
    var log = RingBuffer<int>{4};
    for i in 0..6 {
        if let evicted = log.push(i * 10) {
            println("evicted {}", evicted);
        }
    }
    let first = log.pop() ?? -1;
    dump("log", &log);
    let wanted = 50;
    println("first: {}, contains 50: {}", first, contains(&log, &wanted));
}
