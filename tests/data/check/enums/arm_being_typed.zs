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

// An arm's value still being typed: a construct not closed yet, or the
// arm's "," still to come. The arm below is read whole, and the fields the
// construct does not hold yet are not missing.
enum Link {
    Idle,
    Up { session: int; sent: int; },
}

func open(event: Event, n: int) Link {
    return switch event {
        Dial => Link.Up{session: n
        Tick => Link.Idle,  // error@9: expected '}', got 'Tick'
        else => Link.Idle
    };
}

func unseparated(event: Event, n: int) Link {
    return switch event {
        Dial => Link.Up{session: n, sent: 0}
        Tick => Link.Idle,  // error@9: expected ',', got 'Tick'
        else => Link.Idle
    };
}

// The next field's name being typed, its ":" still to come.
func field_name(event: Event, n: int) Link {
    return switch event {
        Dial => Link.Up{session: n, se
        else => Link.Idle  // error@9: expected '}', got 'else'
    };
}

// The last arm's pattern of fields still being typed above the switch's
// "}": that "}" is the switch's, not the pattern's.
func sent(link: Link) int {
    return switch link {
        Idle => 0,
        Up{sent
    };  // error@5: expected '=>', got '}'
}

func after_sent() {}
