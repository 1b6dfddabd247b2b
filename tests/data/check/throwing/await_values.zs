// `await` gives the value a Promise holds.

async func fetch() Promise<int> {}

async func values(p: Promise<string>) Promise<int> {
    let n: string = await fetch();  // error@21: cannot convert from int to string
    let s: int = await p;  // error@18: cannot convert from string to int
    let r: int = try {  // error@18: cannot convert from Result<int,Shared<Error>> to int
        await fetch()
    };
}

// A promise of nothing may be written without its argument (the formatter
// writes `Promise<Unit>` that way): both spellings are one type.
async func pause() Promise {}

async func waits(earlier: Promise<Unit>) Promise<Unit> {
    let later: Promise = earlier;
    await pause();
    let n: int = await later;  // error@18: cannot convert from Unit to int
}
