// A module the fixtures beside it import: a function whose name looks like
// a variant's, and an enum with tuple variants. Clean on its own too.

export func MakeTwice(n: int) int {
    return n * 2;
}

export enum Token {
    Number(int),
    Word(string),
}
