// A switch arm being typed, its "=>" and value still to come: the missing
// "=>" is the one message. The arm has no type yet, so the switch's value
// is that of the other arms, and the arm below it is read whole.
enum Event { Dial, Tick, Hangup }
enum State { Idle, Busy }

func step(state: State, event: Event) State {
    return switch event {
        Dial
        Tick => State.Busy,  // error@9: expected '=>', got 'Tick'
        else => state
    };
}

// Two clauses, the second above the next arm.
func two_clauses(event: Event) State {
    return switch event {
        Dial, Tick
        else => State.Idle  // error@9: expected '=>', got 'else'
    };
}

// The last arm, with two clauses, before the switch's "}".
func last_arm(event: Event) State {
    return switch event {
        Dial => State.Idle,
        Tick,
        Hangup
    };  // error@5: expected '=>', got '}'
}
