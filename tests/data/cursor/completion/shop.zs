// A small shop: items on the shelves, stock levels, orders and the price
// service that keeps the prices current.
import { println } from "std/io";
import { Ord } from "std/ops";
import { Connection, Response, connect } from "std/net";
import "std/reflect" as reflect;

enum Category {
    Tool,
    Garden,
    Paint,
}

struct Item {
    name: string;
    price: int;
    category: Category;

    func new(name: string, price: int) {
        this.name = name;
        this.price = price;
        this.category = Category.Tool;
    }

    func describe() string {
        return this.name;
    }
}

struct Stock {
    items: Array<Item>;
    count: int;

    func total() int {
        return this.count;
    }
}

struct Order {
    id: int;
    quantity: int;
    note: string;
}

struct OutOfStock {
    name: string;

    impl Error {
        func message() string {
            return this.name;
        }
    }
}

func max_of<T: Ord>(a: T, b: T) T {
    if a.cmp(&b) > 0 {
        return a;
    }
    return b;
}

func total_price(item: &Item, stock: &Stock) int {
    return item.price * stock.count;
}

func reserve(stock: &Stock, quantity: int) int {
    if quantity > stock.count {
        throw new OutOfStock{name: "shelf"};
    }
    return quantity;
}

func find(stock: &Stock, name: string) ?int {
    if stock.count > 0 {
        return 0;
    }
    return null;
}

async func fetch_status(conn: &Connection) Promise<int> {
    let response = await conn.request("GET", "/prices");
    return response.status;
}

func restock(stock: &mut Stock, amount: int) {
    var added = 0;
    while added < amount {
        stock.$4count = stock.count + 1;
        added = added + 1;
    }
}

func process(stock: &Stock, orders: Array<Order>) int {
    var served = 0;
    for order in orders {
        let taken = try reserve(stock, order.$3quantity) catch OutOfStock as e {
            println("out of stock: {}", e.$1message());
            return served;
        };
        $5served = served + taken;
    }
    return served;
}

func report(stock: &Stock) {
    let hammer = Item{"hammer", 12};
    let p = Order{id: 1, quantity: 2, note: "first"};
    if stock.count > 0 {
        println("{} in stock", stock.count);
    }
    {
        let price = total_price(&hammer, stock);
        println("price {}", price, hammer.$8describe());
    }
    let weigh = func(o: Order) int {
        return o.$2quantity * 2;
    };
    println("weight {}", weigh(p));
    if let slot = find(stock, "saw") {
        println("saw at {}", $6slot);
    }
    let best = max_of(stock.$7count, p.quantity);
    println("best {}", best);
}

export func main() int {
    var stock = Stock{items: [], count: 3};
    restock(&mut stock, 2);
    report(&stock);
    println("total {}", stock.total());
    return 0;
}

// Inside a catch block of a for loop: the caught error's members.
//= 1: {"items": [{"label": "name", "kind": "Field"}, {"label": "message", "kind": "Method"}]}
// Inside a lambda body: the parameter's fields.
//= 2: {"items": ["id", "quantity", "note"]}
// The loop variable inside the loop.
//= 3: {"items": ["id", "quantity", "note"]}
// Inside a while body.
//= 4: {"items": [{"label": "items", "kind": "Field"}, {"label": "count", "kind": "Field"}, {"label": "total", "kind": "Method"}]}
// Names in a for body: the loop variable among them; imported names with the
// kind of their declaration, a whole-module import by its alias.
//= 5: {"has": ["taken", "order", "served", {"label": "println", "kind": "function"}, {"label": "connect", "kind": "function"}, {"label": "Connection", "kind": "struct"}, {"label": "reflect", "kind": "interface"}], "lacks": ["", "slot", "price"]}
// The name an if-let binds, in its body.
//= 6: {"has": [{"label": "slot", "kind": "variable", "detail": "int"}, "hammer"], "lacks": ["price"]}
// A member access as the argument of a generic call.
//= 7: {"items": ["items", "count", "total"]}
// Inside a plain block.
//= 8: {"items": ["name", "price", "category", "describe"]}
