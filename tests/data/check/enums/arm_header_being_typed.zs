enum Event { Dial, Tick, Hangup }
enum State { Idle, Busy }

// An arm's header being typed above its value's lines: those lines are no
// arms of this switch, and the variant still being named is the one fault
// (no arm is known to be missing).
func header_being_typed(event: Event, state: State) State {
    return switch state {
        Idle => State.Busy,
        Bu  // error@9: undeclared identifier 'Bu'
            Dial => State.Idle,  // error@13: expected '=>', got 'Dial'
            else => state
        },
    };
}

// An arm whose value went (its last line deleted) in a switch used as a
// value: one message, at the switch.
func value_gone(event: Event, n: int) int {
    return switch event {  // error@12: switch used as an expression must have every case produce a value
        Dial => {
            let m = n + 1;
        },
        else => 0,
    };
}

// A subject ending its line with the "{" still to come may be still being
// typed (`this` on the way to `this.kind`): the arms below are not held
// against what it gives so far. With its "{", they are.
struct Call {
    event: Event;

    func weight() int {
        return switch this
            Dial => 1,  // error@13: expected '{', got 'Dial'
            Tick => 2,
            Hangup => 3,
        };
    }

    func whole() int {
        return switch this {
            Dial => 1,  // error@13: undeclared identifier 'Dial'
            else => 2,
        };
    }
}

// An arm's pattern line deleted above its block's lines: they go, up to the
// arm's "}", with one message, whether they begin with a statement or a
// header.
func pattern_gone(event: Event, n: int) int {
    var m = n;
    switch event {
        Dial => {},
            if n > 0 {  // error@13: unexpected 'if'
                m += 1;
            }
        },
        else => {}
    }
    return m;
}

// An arm's "=>" ending its line above its block's statements, the "{"
// still to be typed: one message; the lines are the block, checked as
// usual, and its last line is the arm's value.
func block_brace_to_come(event: Event, n: int) int {
    return switch event {
        Dial => n,
        else =>
            if n == 0 {  // error@13: expected '{', got 'if'
                let wrong: string = n;  // error@37: cannot convert from int to string
            }
            n + 1
        },
    };
}

// Lines below the "=>" closed by `} else` at the arm's column: the value is
// an `if` whose header is still to be typed; the arm's bindings are seen in
// its branches, and the arms after it stay.
enum Pulse {
    Beat(int),
    Rest,
}

func level(pulse: Pulse, limit: int) int {
    return switch pulse {
        Beat(strength) =>
            0  // error@13: expecting if statement or block
        } else if strength > limit {
            let wrong: string = strength;  // error@33: cannot convert from int to string
            1
        } else {
            2
        },
        Rest => 3,
    };
}
