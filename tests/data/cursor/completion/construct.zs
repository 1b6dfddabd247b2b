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
        stock.count = stock.count + 1;
        added = added + 1;
    }
}

func process(stock: &Stock, orders: Array<Order>) int {
    var served = 0;
    for order in orders {
        let taken = try reserve(stock, order.quantity) catch OutOfStock as e {
            println("out of stock: {}", e.message());
            return served;
        };
        served = served + taken;
    }
    return served;
}

func report(stock: &Stock) {
    let hammer = Item{"hammer", 12};
    let note = "first";
    let p = Order{id: 1, quantity: 2, note:$1};
    if stock.count > 0 {
        println("{} in stock", stock.count);
    }
    {
        let price = total_price(&hammer, stock);
        println("price {}", price);
    }
    let weigh = func(o: Order) int {
        return o.quantity * 2;
    };
    println("weight {}", weigh(p));
    if let slot = find(stock, "saw") {
        println("saw at {}", slot);
    }
    let best = max_of(stock.count, p.quantity);
    println("best {}", best);
}

export func main() int {
    var stock = Stock{items: [], count: 3};
    let quantity = 4;
    let first = Order{id: 7, $2};
    let second = Order{id: 8, quantity:$3};
    let third = Order{$4};
    restock(&mut stock, 2);
    report(&stock);
    println("total {}", stock.total());
    return 0;
}

// After a field's colon: the field being typed, when a visible name matches
// it, as the value shorthand.
//= 1: {"items": [{"label": "note", "kind": "Field", "insertText": "note"}]}
// Without a colon: the fields not initialised yet.
//= 2: {"items": [{"label": "quantity", "insertText": "quantity: "}, {"label": "note", "insertText": "note: "}]}
//= 3: {"items": [{"label": "quantity", "insertText": "quantity"}]}
//= 4: {"items": [{"label": "id", "kind": "Field", "detail": "int", "insertText": "id: "}, "quantity", "note"]}
