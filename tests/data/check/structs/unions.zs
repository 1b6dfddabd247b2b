// A union has no safe layout: the declaration is reported once, however many
// passes visit it, and its uses report nothing more.

union Bits {  // error: 'union' types are not allowed in safe mode
    word: uint32;
    bytes: [4]uint8;
}

struct Packet {
    header: Bits;
    length: int = 0;
}

func first_byte(b: Bits) uint8 {
    return b.bytes[0];
}

func word_of(p: Packet) uint32 {
    return p.header.word;
}
