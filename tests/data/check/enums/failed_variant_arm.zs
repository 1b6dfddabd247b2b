// An arm whose variant's name failed (misspelt) narrows the subject to what
// is unknown: reading the variant's fields in it is no second fault.

enum Message {
    Quit,
    Write { text: string; },
}

func length(m: Message) int {
    switch m {
        Wirte => {  // error@9: undeclared identifier 'Wirte'
            return m.text.len();
        },
        else => {
            return 0;
        },
    }
}
