// `await` gives the value a Promise holds.

async func fetch() Promise<int> {}

async func values(p: Promise<string>) Promise<int> {
    let n: string = await fetch();  // error@21: cannot convert from int to string
    let s: int = await p;  // error@18: cannot convert from string to int
    let r: int = try {  // error@18: cannot convert from Result<int,Shared<Error>> to int
        await fetch()
    };
}
