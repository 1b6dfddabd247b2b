// Platform attributes select blocks: only an enabled block is checked, and
// no other statement takes them.

func choose() {
    @[if(platform.unix)] {
        let a: uint8 = 300;  // error@24: literal 300 does not fit in uint8
    }
    @[if(platform.windows)] {
        let b: uint8 = 300;
    }
    @[if(platform.unix)] return;  // error@26: conditional compilation attributes are only supported on blocks
    @[if(platform.nowhere)] {  // error@5: invalid conditional compilation attribute
        let c: uint8 = 300;
    }
}
