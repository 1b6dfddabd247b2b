// A name typed as the first word of a statement in a nested body (a loop's,
// a lambda's, an unsafe block's), the statements after it still in place:
// the body's own variables are offered.
func in_loop() {
    for var i = 0; i < 3; i++ {
        let chunk = i * 2;
        ch$1
        chunk = 3;
    }
}

func in_lambda() {
    let make = func() int {
        let chunk = 2;
        ch$2
        return chunk;
    };
}

func in_unsafe() {
    unsafe {
        let chunk = 2;
        ch$3
        chunk = 3;
    }
}

//= 1: {"has": ["chunk", "i"]}
//= 2: {"has": ["chunk", "make"]}
//= 3: {"has": ["chunk"]}
