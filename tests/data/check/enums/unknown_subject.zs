// A switch over a subject whose type failed (a parameter whose type or name
// is still being typed): that failure is the one message. The arms' bare
// names are taken for its variants, and no arm is known to be missing.
enum Event { Dial, Tick(int), Hangup }

func named_later(state: int) int {
    return switch event {  // error@19: undeclared identifier 'event'
        Dial => 1,
        Tick(t) => t,
        Hangup => state
    };
}

func typed_later(event: Evnt) int {  // error@25: undeclared identifier 'Evnt'
    return switch event {
        Dial => 1,
        Tick(t) => 2
    };
}

// With a known subject, a name that is none of its variants is still one.
func known(event: Event) int {
    return switch event {
        Dial => 1,
        Tock => 2,  // error@9: undeclared identifier 'Tock'
        else => 3
    };
}
