// A block with many locals that borrow: a borrow held in one of them is
// still checked against what happened to its source, however many other
// borrowing locals the block puts in order among it, whether the block
// falls through or returns.

struct Buffer {
    size: int;
}

func consume(value: Buffer) {}

func falls_through() {
    let s = Buffer{size: 1};
    let p0 = &s; let p1 = &s; let p2 = &s; let p3 = &s; let p4 = &s; let p5 = &s; let p6 = &s; let p7 = &s;
    let p8 = &s; let p9 = &s; let p10 = &s; let p11 = &s; let p12 = &s; let p13 = &s; let p14 = &s;
    let r = &s;
    let p15 = &s; let p16 = &s; let p17 = &s; let p18 = &s; let p19 = &s; let p20 = &s; let p21 = &s;
    let p22 = &s; let p23 = &s; let p24 = &s; let p25 = &s; let p26 = &s; let p27 = &s; let p28 = &s;
    let p29 = &s; let p30 = &s; let p31 = &s; let p32 = &s; let p33 = &s; let p34 = &s; let p35 = &s;
    consume(move s);  // note#early: moved here  // note#late: moved here
    let size = p3.size;  // error#early: 's' used after move  // note: referenced here
    let other = r.size;  // error#late: 's' used after move  // note: referenced here
}

func returns() int {
    let s = Buffer{size: 1};
    let p0 = &s; let p1 = &s; let p2 = &s; let p3 = &s; let p4 = &s; let p5 = &s; let p6 = &s; let p7 = &s;
    let p8 = &s; let p9 = &s; let p10 = &s; let p11 = &s; let p12 = &s; let p13 = &s; let p14 = &s;
    let r = &s;
    let p15 = &s; let p16 = &s; let p17 = &s; let p18 = &s; let p19 = &s; let p20 = &s; let p21 = &s;
    let p22 = &s; let p23 = &s; let p24 = &s; let p25 = &s; let p26 = &s; let p27 = &s; let p28 = &s;
    let p29 = &s; let p30 = &s; let p31 = &s; let p32 = &s; let p33 = &s; let p34 = &s; let p35 = &s;
    consume(move s);  // note#moved: moved here
    return r.size;  // error#moved: 's' used after move  // note: referenced here
}
