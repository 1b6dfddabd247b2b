func lit() {
    let esc = "\x1b[0m";
    let bell = "a\ab\vc\x00d\x7f";
    let c1 = '\x1b';
    let c2 = '\a';
    let c3 = '\x00';
    let c4 = '\x7f';
    let q = "say \"hi\"\n";
    let u = "héllo";
    let n = 0x1F + 0b101 + 017;
    let f = 1.5;
    let one = [7,];
    let two: [2]int = [0x1F,];
    let neg = [-1];
    let pair = [1, 2];
}
