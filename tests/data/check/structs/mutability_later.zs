// revision: later
// Mutability of struct members through a module: fields are written and
// `mut` methods called only through a mutable access.

struct Queue {
    head: int = 0;
    tail: int = 0;

    func size() int {
        return this.tail - this.head;
    }

    mut func push() {
        this.tail += 1;
    }

    mut func pop() int {
        this.head += 1;
        return this.head;
    }

    func peek() int {
        this.head = 0;  // error@13: immutable reference this cannot be modified
        return this.head;
    }
}

struct Worker {
    jobs: Queue;

    mut func run() int {
        this.jobs.push();
        return this.jobs.pop();
    }

    func inspect() int {
        this.jobs.push();  // error@18: cannot access mutating method 'push' on immutable reference 'this.jobs'
        return this.jobs.size();
    }
}

func drive(w: &mut Worker, view: &Worker) int {
    w.run();
    w.jobs.tail = 3;
    view.jobs.tail = 3;  // error@9: immutable reference view cannot be modified
    view.run();  // error@9: cannot access mutating method 'run' on immutable reference 'view'
    return view.inspect();
}

// A method whose header is still being typed and whose name can no longer
// be `new` writes as before.
struct Lamp {
    on: bool = false;

    func turn
        this.on = true;  // error@9: expected '(', got 'this' // error@13: immutable reference this cannot be modified
    }
}
