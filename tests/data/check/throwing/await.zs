// `await` takes a Promise inside an async function; a try block that awaits
// runs as an async lambda awaited in place.

async func fetch() Promise<int> {}

func not_async(p: Promise<int>) {
    await p;  // error@5: await can only be used inside async functions
}

async func awaits(n: int) Promise<int> {
    await n;  // error@5: await requires a Promise type, got int
    let r: int = try {  // error@18: cannot convert from Result<Unit,Shared<Error>> to int
        await fetch();
    };
}
