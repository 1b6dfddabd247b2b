// Connection state machine for the line-oriented protocol client.
//
// Each state carries exactly the data that is valid in it, so a handshake
// token cannot be read while disconnected and a retry count cannot leak into
// an open session. `step` is a pure function: the driver loop owns the
// socket and feeds events in.

import { println } from "std/io";

// Why a connection ended.
enum CloseReason: uint8 {
    Normal = 0,
    Timeout = 1,
    ProtocolError = 2,
    Refused = 1 << 3,
}

enum State {
    Idle,
    Connecting {
        attempt: int;
        deadline_ms: int64;
    },
    Handshaking(string, int64),
    Open {
        session: string;
        sent: int;
        received: int;
    },
    Closed(CloseReason),
}

enum Event {
    Dial,
    Connected,
    Greeting(string),
    Data(int),
    Tick(int64),
    Hangup(CloseReason),
}

const MAX_ATTEMPTS = 5;
const CONNECT_TIMEOUT_MS: int64 = 3000;

// The state after `event` arrives in `state`; `now` is the driver's clock.
func step(state: State, event: Event, now: int64) State {
    return switch state {
        Idle => switch event {
            Dial => State.Connecting{attempt: 1, deadline_ms: now + CONNECT_TIMEOUT_MS},
            else => state
        },
        Connecting{attempt, deadline_ms} => switch event {
            Connected => State.Handshaking("", now),
            Tick(t) => if t < deadline_ms {
                state
            } else if attempt < MAX_ATTEMPTS {
                State.Connecting{attempt: attempt + 1, deadline_ms: t + CONNECT_TIMEOUT_MS}
            } else {
                State.Closed(CloseReason.Timeout)
            },
            Hangup(reason) => State.Closed(reason),
            else => state
        },
        Handshaking(token, since) => switch event {
            Greeting(text) => State.Open{session: token + text, sent: 0, received: 0},
            Tick(t) => t - since > CONNECT_TIMEOUT_MS ? State.Closed(CloseReason.Timeout) : state,
            else => State.Closed(CloseReason.ProtocolError)
        },
        Open{session, sent, received} => switch event {
            Data(n) => State.Open{session: session, sent: sent, received: received + n},
            Hangup(reason) => State.Closed(reason),
            else => state
        },
        Closed(_) => state
    };
}

// One line describing `state` for the status bar.
func describe(state: &State) string {
    if let State.Open{session, sent, received} = state {
        return session;
    }
    switch state {
        Idle => {
            return "idle";
        },
        Connecting{attempt, deadline_ms} => {
            return attempt > 1 ? "reconnecting" : "connecting";
        },
        Closed(reason) => {
            return reason == CloseReason.Normal ? "closed" : "failed";
        },
        else => {}
    }
    return "handshaking";
}

func run(events: &[Event]) {
    var state: State = State.Idle;
    var clock: int64 = 0;
    for event in events {
        clock += 10;
        state = step(state, event, clock);
        println("{}: {}", clock, describe(&state));
    }
}
